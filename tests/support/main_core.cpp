/*
 * Runs every registered test class inside a console application without widgets.
 */
#include "test_support.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return velmora::test::runRegisteredTests(argc, argv);
}
