#pragma once

// The locale under which suites check that formatting ignores the process locale:
// one that writes a decimal comma.

#include <QString>

#include <clocale>
#include <exception>
#include <locale>

// Windows' C runtime knows German by its own name, not by the POSIX one.
inline const char* commaLocaleName()
{
#ifdef _WIN32
    return "German_Germany.1252";
#else
    return "de_DE.UTF-8";
#endif
}

// MinGW's libstdc++ has only the "C" locale for std::locale, so a stream can never
// take a comma from the global C++ locale there.
#ifdef __MINGW32__
inline constexpr bool namedCppLocales = false;
#else
inline constexpr bool namedCppLocales = true;
#endif

// Sets the C locale, and the global C++ locale where named ones exist, to the comma
// locale. Returns why it could not, or an empty text.
inline QString setCommaLocale()
{
    if (std::setlocale(LC_ALL, commaLocaleName()) == nullptr)
        return QStringLiteral("locale %1 is missing; scripts/deps.sh generates it").arg(QLatin1String(commaLocaleName()));
    if (!namedCppLocales)
        return {};
    try {
        std::locale::global(std::locale(commaLocaleName()));
    } catch (const std::exception& e) {
        return QStringLiteral("std::locale(\"%1\") failed: %2").arg(QLatin1String(commaLocaleName()), QString::fromUtf8(e.what()));
    }
    return {};
}
