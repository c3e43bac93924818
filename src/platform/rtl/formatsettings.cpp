/*
 * Builds one Czech set of regional settings at the first call and hands the same object to every
 * later call.
 */
#include "platform/rtl/formatsettings.h"

namespace rtl {

const TFormatSettings &FormatSettings() {
  // Initializers follow the field order: decimal comma, date dot, time colon, then the three
  // formats and the month and day names.
  static const TFormatSettings czech{
      ',',
      '.',
      ':',
      "d.m.yyyy",
      "h:mm",
      "h:mm:ss",
      {"led", "úno", "bře", "dub", "kvě", "čvn", "čvc", "srp", "zář", "říj", "lis", "pro"},
      {"leden", "únor", "březen", "duben", "květen", "červen", "červenec", "srpen", "září", "říjen",
       "listopad", "prosinec"},
      {"ne", "po", "út", "st", "čt", "pá", "so"},
      {"neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota"},
  };
  return czech;
}

} // namespace rtl
