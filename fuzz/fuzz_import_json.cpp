// The import reader on any bytes: a file handed to "velmora-cli import" may hold anything.

#include "documents/document_import.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const velmora::ParsedDocuments parsed =
        velmora::parseDocumentsJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Either the whole file is understood or nothing of it is taken, with a reason.
    if (!parsed.error.isEmpty() && !parsed.documents.isEmpty())
        __builtin_trap();
    for (const velmora::Document &d : parsed.documents) {
        for (const velmora::DocumentLine &l : d.lines) {
            if (l.goods.isEmpty() || l.goods != l.goods.trimmed())
                __builtin_trap();
        }
    }
    return 0;
}
