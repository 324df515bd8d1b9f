/*
 * Runs the registered widget tests on the offscreen platform, which is set before QApplication
 * starts.
 */
#include "test_support.h"

#include <QApplication>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return velmora::test::runRegisteredTests(argc, argv);
}
