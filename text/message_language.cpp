// SPDX-License-Identifier: MIT
#include "text/message_language.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lptio {

namespace {

std::string_view variable(const Environment& environment, const char* name) {
    const char* value = environment(name);
    return value ? value : "";
}

// A locale name is language[_territory][.codeset][@modifier].
std::optional<Language> languageNamed(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language == "es") {
        return Language::Spanish;
    }
    if (language == "en") {
        return Language::English;
    }
    return std::nullopt;
}

bool isCLocale(std::string_view locale) {
    return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

// The first entry of LANGUAGE that is Spanish or English.
std::optional<Language> listedLanguage(const Environment& environment) {
    for (std::string_view languages = variable(environment, "LANGUAGE"); !languages.empty();) {
        const std::size_t end = languages.find(':');
        if (const auto language = languageNamed(languages.substr(0, end))) {
            return language;
        }
        languages = end == std::string_view::npos ? "" : languages.substr(end + 1);
    }
    return std::nullopt;
}

Language systemLanguage() {
#ifdef _WIN32
    switch (PRIMARYLANGID(GetUserDefaultUILanguage())) {
    case LANG_SPANISH:
        return Language::Spanish;
    case LANG_ENGLISH:
        return Language::English;
    default: // the program's own language
        return Language::Spanish;
    }
#else
    // No locale variable means the C locale.
    return Language::Spanish;
#endif
}

} // namespace

std::string_view languageCode(Language language) {
    return language == Language::English ? "en" : "es";
}

std::optional<Language> localeLanguage(const Environment& environment) {
    if (const auto language = listedLanguage(environment)) {
        return language;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const std::string_view locale = variable(environment, name); !locale.empty()) {
            return isCLocale(locale) ? Language::Spanish
                                     : languageNamed(locale).value_or(Language::Spanish);
        }
    }
    return std::nullopt;
}

Language userLanguage() {
    const Environment environment = [](const char* name) { return std::getenv(name); };
#ifdef _WIN32
    // Windows has no locale variables of its own (Wine hands on the Unix
    // side's): its display language, unless LANGUAGE names one, as tests do.
    return listedLanguage(environment).value_or(systemLanguage());
#else
    return localeLanguage(environment).value_or(systemLanguage());
#endif
}

} // namespace lptio
