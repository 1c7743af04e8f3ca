#pragma once

#include "registers/registercount.h"

#include <QString>

#include <array>

// The remarks of the register map as the translation tools see them, one text
// per register, so each has its own English text. The map keeps its Chinese
// texts for the logic; the list view translates a remark only when it shows it.
namespace RemarkTranslations {

inline constexpr const char* Context = "RegisterRemarks";
extern const std::array<const char*, MeterRegisters::RegisterCount> sources;

// The remark as shown in the current language.
QString display(const QString& source);

} // namespace RemarkTranslations
