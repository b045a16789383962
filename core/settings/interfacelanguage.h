// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TProfile;

// The language of the interface. The program's texts are written in Russian, which is the
// default whatever the locale; English comes from a translation. "As the system" follows the
// locale's language for messages.
enum class TInterfaceLanguage { Russian, English, System };

// The language that the system's locale asks for: LC_ALL, else LC_MESSAGES, else LANG, as
// the C library reads them. Russian for a Russian locale and where none is set ("C",
// "POSIX" or nothing), English for any other.
TInterfaceLanguage LanguageOfEnvironment();

// Russian or English: System is resolved through the environment.
TInterfaceLanguage ResolvedLanguage(TInterfaceLanguage language);

// The language that the settings file keeps; Russian when it keeps none or one it does not know.
TInterfaceLanguage ReadInterfaceLanguage(const TProfile &profile);
// Keeps the language in the settings file. A file that has never said one and is to say
// the default is left as it is.
void WriteInterfaceLanguage(TProfile &profile, TInterfaceLanguage language);
