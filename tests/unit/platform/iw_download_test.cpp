// The header that names a downloaded file: a plain-ASCII name that cannot break out of its quotes
// or its header, and the exact name percent-encoded.
#include "platform/web/download.h"

#include <gtest/gtest.h>

namespace iw {
namespace {

TEST(Download, NamesTheFileSafelyInItsHeader) {
  const struct {
    const char *name;
    const char *header;
  } cases[] = {
      {"report.xlsx", R"(attachment; filename="report.xlsx"; filename*=UTF-8''report.xlsx)"},
      {"Nováková Jiřina po_01_2024_.xls",
       R"(attachment; filename="Novakova Jirina po_01_2024_.xls"; )"
       R"(filename*=UTF-8''Nov%C3%A1kov%C3%A1%20Ji%C5%99ina%20po_01_2024_.xls)"},
      {"Žluťoučký kůň.xls",
       R"(attachment; filename="Zlutoucky kun.xls"; )"
       R"(filename*=UTF-8''%C5%BDlu%C5%A5ou%C4%8Dk%C3%BD%20k%C5%AF%C5%88.xls)"},
      {"a\"b;c\\d\r\nSet-Cookie: x=1.xls",
       R"(attachment; filename="a_b_c_d__Set-Cookie_ x_1.xls"; )"
       R"(filename*=UTF-8''a%22b%3Bc%5Cd%0D%0ASet-Cookie%3A%20x%3D1.xls)"},
      {"Grüße €.xls", R"(attachment; filename="Gru_e _.xls"; )"
                      R"(filename*=UTF-8''Gr%C3%BC%C3%9Fe%20%E2%82%AC.xls)"},
      {"", R"(attachment; filename="download"; filename*=UTF-8'')"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ContentDisposition(c.name), c.header) << c.name;
}

} // namespace
} // namespace iw
