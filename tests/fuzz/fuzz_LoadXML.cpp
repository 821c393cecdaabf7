// SPDX-License-Identifier: MIT
// Feeds arbitrary text to XMLDictionary::LoadXML. Besides crashes and
// sanitizer reports it checks that whatever loads is written back to text
// that loads again to the same text, in both forms.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const PrefDictionaryPtr loaded = PrefDictionary::create();
    if (!XMLDictionary::LoadXML(loaded, text)) {
        expect(loaded->count() == 0, "a failed load stored entries");
        return 0;
    }
    for (const bool plist : {false, true}) {
        const QString once = XMLDictionary::ExportXMLString(loaded, plist);
        const PrefDictionaryPtr again = PrefDictionary::create();
        expect(XMLDictionary::LoadXML(again, once), "written text does not load");
        expect(XMLDictionary::ExportXMLString(again, plist) == once, "written text does not read back the same");
    }
    return 0;
}
