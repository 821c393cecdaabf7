// SPDX-License-Identifier: MIT
// Feeds arbitrary input to XMLDictionary::LoadXML, both as text and as the raw
// bytes a preferences file hands over (encoding declarations, byte-order
// marks). Besides crashes and sanitizer reports it checks that whatever loads
// is written back to text that loads again to the same text, in both forms.
#include "prefs/PrefDictionary.h"
#include "prefs/XMLDictionary.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void expect(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_LoadXML: %s\n", what);
        std::abort();
    }
}

void expectWrittenBack(bool loaded, const PrefDictionaryPtr &dictionary) {
    if (!loaded) {
        expect(dictionary->count() == 0, "a failed load stored entries");
        return;
    }
    for (const bool plist : {false, true}) {
        const QString once = XMLDictionary::ExportXMLString(dictionary, plist);
        const PrefDictionaryPtr again = PrefDictionary::create();
        expect(XMLDictionary::LoadXML(again, once), "written text does not load");
        expect(XMLDictionary::ExportXMLString(again, plist) == once, "written text does not read back the same");
        // Saved to a file, the same text comes back through the byte path
        // (unless writing made it larger than a file may be).
        const QByteArray saved = once.toUtf8();
        if (saved.size() <= XMLDictionary::kMaxFileBytes) {
            const PrefDictionaryPtr fromBytes = PrefDictionary::create();
            expect(XMLDictionary::LoadXMLBytes(fromBytes, saved), "written bytes do not load");
            expect(XMLDictionary::ExportXMLString(fromBytes, plist) == once, "written bytes do not read back the same");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PrefDictionaryPtr fromText = PrefDictionary::create();
    expectWrittenBack(XMLDictionary::LoadXML(fromText, QString::fromUtf8(bytes)), fromText);
    const PrefDictionaryPtr fromBytes = PrefDictionary::create();
    expectWrittenBack(XMLDictionary::LoadXMLBytes(fromBytes, bytes), fromBytes);
    return 0;
}
