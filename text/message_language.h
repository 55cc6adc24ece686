// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace lptio {

// The program speaks Spanish; English is its other language.
enum class Language { Spanish, English };

// The name of the language's catalog folder: "es", "en".
std::string_view languageCode(Language language);

// Reads an environment variable: its value, or null when it is not set.
using Environment = std::function<const char*(const char*)>;

// The language that the environment asks messages to be in: the first entry of
// LANGUAGE (a list such as "fr:en") that is Spanish or English, else the locale
// that the first of LC_ALL, LC_MESSAGES and LANG that is set names, as POSIX
// orders them; Spanish where that is C, POSIX or another language; nothing where
// no variable names a language or a locale. Unlike glibc, LANGUAGE counts in the
// C locale too: there C stands for the program's own language, not for messages
// left untranslated, and LANGUAGE is the user's own choice.
std::optional<Language> localeLanguage(const Environment& environment);

// The language of this process's messages: its locale's, or where the
// environment names none, the system's. On Windows only LANGUAGE counts, then
// the user's display language: Spanish or English, Spanish for any other.
Language userLanguage();

} // namespace lptio
