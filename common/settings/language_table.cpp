// The language table (part of the model database).
#include "settings/language.h"

constinit const LanguageRow g_languageRows[kLanguageCount + 1] = {
    {0, 0x11, 0, u"jp"},  // Japanese
    {1, 0x09, 0, u"us"},  // English
    {2, 0x05, 0, u"cz"},  // Czech
    {3, 0x06, 0, u"dn"},  // Danish
    {4, 0x07, 0, u"gm"},  // German
    {5, 0x0A, 0, u"sp"},  // Spanish
    {6, 0x0C, 0, u"fr"},  // French
    {7, 0x10, 0, u"it"},  // Italian
    {8, 0x0E, 0, u"hn"},  // Hungarian
    {9, 0x13, 0, u"dt"},  // Dutch
    {10, 0x14, 0, u"nw"},  // Norwegian
    {11, 0x15, 0, u"pl"},  // Polish
    {12, 0x16, 0, u"pr"},  // Portuguese
    {13, 0x0B, 0, u"fn"},  // Finnish
    {14, 0x1D, 0, u"sw"},  // Swedish
    {16, 0x04, 2, u"cs"},  // Chinese
    {17, 0x04, 1, u"ct"},  // Chinese
    {18, 0x12, 0, u"kr"},  // Korean
    {15, 0x19, 0, u"ru"},  // Russian
    {-1, 0xFFFF, 0xFFFF, nullptr},
};
