#include "dorvex_text/encodings.hpp"

#include <array>

namespace dorvex_text {
namespace {

// Converter names are the converters' canonical names, so no alias table
// decides which of several tables a name means.
constexpr std::array kEncodings{
    // The choosable labels, in picker order.
    Encoding{"UTF-8", "UTF-8", true},
    Encoding{"UTF-16LE", "UTF-16LE", true},
    Encoding{"UTF-16BE", "UTF-16BE", true},
    Encoding{"windows-1252", "ibm-5348_P100-1997", true},
    Encoding{"ISO-8859-15", "ibm-923_P100-1998", true},
    Encoding{"windows-1250", "ibm-5346_P100-1998", true},
    Encoding{"windows-1251", "ibm-5347_P100-1998", true},
    Encoding{"KOI8-R", "ibm-878_P100-1996", true},
    Encoding{"windows-1253", "ibm-5349_P100-1998", true},
    Encoding{"windows-1254", "ibm-5350_P100-1998", true},
    Encoding{"windows-1255", "ibm-9447_P100-2002", true},
    Encoding{"windows-1256", "ibm-9448_X100-2005", true},
    Encoding{"windows-1257", "ibm-9449_P100-2002", true},
    Encoding{"windows-1258", "ibm-5354_P100-1998", true},
    Encoding{"macintosh", "macos-0_2-10.2", true},
    Encoding{"Shift_JIS", "ibm-943_P15A-2003", true},
    Encoding{"EUC-JP", "euc-jp-2007", true},
    Encoding{"gb18030", "gb18030", true},
    Encoding{"Big5", "windows-950-2000", true},
    Encoding{"EUC-KR", "windows-949-2000", true},
    Encoding{"IBM866", "ibm-866_P100-1995", true},
    // Found by their marks.
    Encoding{"UTF-32LE", "UTF-32LE", false},
    Encoding{"UTF-32BE", "UTF-32BE", false},
    // Further answers of the detector.
    Encoding{"ISO-8859-2", "ibm-912_P100-1995", false},
    Encoding{"ISO-8859-3", "ibm-913_P100-2000", false},
    Encoding{"ISO-8859-4", "ibm-914_P100-1995", false},
    Encoding{"ISO-8859-5", "ibm-915_P100-1995", false},
    Encoding{"ISO-8859-6", "ibm-1089_P100-1995", false},
    Encoding{"ISO-8859-7", "ibm-9005_X110-2007", false},
    Encoding{"ISO-8859-8", "ibm-5012_P100-1999", false},
    Encoding{"ISO-8859-10", "iso-8859_10-1998", false},
    Encoding{"ISO-8859-13", "ibm-921_P100-1995", false},
    Encoding{"windows-874", "windows-874-2000", false},
    Encoding{"x-mac-cyrillic", "macos-7_3-10.2", false},
    Encoding{"x-mac-centraleurroman", "macos-29-10.2", false},
    Encoding{"IBM852", "ibm-852_P100-1995", false},
    Encoding{"IBM855", "ibm-855_P100-1995", false},
    Encoding{"EUC-TW", "euc-tw-2014", false},
    Encoding{"ISO-2022-JP", "ISO_2022,locale=ja,version=0", false},
    Encoding{"ISO-2022-KR", "ISO_2022,locale=ko,version=0", false},
    Encoding{"ISO-2022-CN", "ISO_2022,locale=zh,version=0", false},
    Encoding{"HZ-GB-2312", "HZ", false},
};

struct DetectorName {
    std::string_view answer;
    std::string_view name;
};

// The detector's names that differ from ours. ISO-8859-9 is read as its
// superset windows-1254, TIS-620 as windows-874. Answers it cannot mean as an
// encoding of its own (ASCII, UTF-8, ISO-8859-1, the BOM-less UTF-16 and
// UTF-32 it claims) and those no converter knows (VISCII, ISO-8859-16) are
// absent.
constexpr std::array kDetectorNames{
    DetectorName{"WINDOWS-1250", "windows-1250"},
    DetectorName{"WINDOWS-1251", "windows-1251"},
    DetectorName{"WINDOWS-1252", "windows-1252"},
    DetectorName{"WINDOWS-1253", "windows-1253"},
    DetectorName{"WINDOWS-1254", "windows-1254"},
    DetectorName{"WINDOWS-1255", "windows-1255"},
    DetectorName{"WINDOWS-1256", "windows-1256"},
    DetectorName{"WINDOWS-1257", "windows-1257"},
    DetectorName{"WINDOWS-1258", "windows-1258"},
    DetectorName{"ISO-8859-9", "windows-1254"},
    DetectorName{"TIS-620", "windows-874"},
    DetectorName{"SHIFT_JIS", "Shift_JIS"},
    DetectorName{"GB18030", "gb18030"},
    DetectorName{"BIG5", "Big5"},
    DetectorName{"MAC-CYRILLIC", "x-mac-cyrillic"},
    DetectorName{"MAC-CENTRALEUROPE", "x-mac-centraleurroman"},
};

}  // namespace

std::span<const Encoding> encodings() noexcept { return kEncodings; }

const Encoding* encoding_named(std::string_view name) noexcept {
    for (const Encoding& e : kEncodings)
        if (e.name == name) return &e;
    return nullptr;
}

const Encoding* encoding_for_label(std::string_view label) noexcept {
    const Encoding* e = encoding_named(label);
    return e && e->choosable ? e : nullptr;
}

const Encoding* encoding_for_detector(std::string_view answer) noexcept {
    if (answer == "ISO-8859-1" || answer == "ASCII" || answer == "UTF-8") return nullptr;
    for (const DetectorName& d : kDetectorNames)
        if (d.answer == answer) return encoding_named(d.name);
    const Encoding* e = encoding_named(answer);  // same spelling (EUC-JP, KOI8-R, ISO-8859-x, ...)
    return e && e->name.substr(0, 4) != "UTF-" ? e : nullptr;
}

}  // namespace dorvex_text
