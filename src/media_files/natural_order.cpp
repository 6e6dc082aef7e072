/*
 * Builds keys of alternating text and number runs and sorts paths by them. A key starts with a
 * text, even an empty one, so odd positions hold numbers in every key and a text is never compared
 * with a number. Sorting computes the keys once, orders indexes by them and then moves the paths
 * out in that order.
 */
#include "media_files/natural_order.h"

#include <QByteArray>
#include <QChar>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

namespace avbatch {

NaturalKey natural_key(const QString &s) {
  NaturalKey key;
  std::u32string run;
  bool in_number = false;
  auto close_run = [&] {
    // "007" becomes "7", and "0" or "000" becomes an empty run, which is shorter than any other
    // number and so the smallest.
    if (in_number) {
      const auto first = run.find_first_not_of(U'0');
      run.erase(0, first == std::u32string::npos ? run.size() : first);
    }
    key.elements_.push_back(std::move(run));
    run.clear();
  };
  // Lower-casing the whole name at once keeps the full mappings that expand
  // one character into several; digits are not touched by it.
  for (char32_t c : s.toLower().toUcs4()) {
    const bool digit = QChar::category(c) == QChar::Number_DecimalDigit;
    // A name that begins with a digit closes an empty text first: "2b" gives "", "2", "b".
    if (digit != in_number) {
      close_run();
      in_number = digit;
    }
    run.push_back(digit ? char32_t(U'0' + QChar::digitValue(c)) : c);
  }
  close_run();
  if (in_number) // end with a (possibly empty) text element
    key.elements_.emplace_back();
  return key;
}

std::strong_ordering operator<=>(const NaturalKey &a, const NaturalKey &b) {
  const size_t n = std::min(a.elements_.size(), b.elements_.size());
  for (size_t i = 0; i < n; ++i) {
    const std::u32string &x = a.elements_[i];
    const std::u32string &y = b.elements_[i];
    // With leading zeros gone, "10" beats "9" by length alone; numbers of equal length are settled
    // digit by digit below.
    if (i % 2 == 1 && x.size() != y.size()) // numbers: the longer one is larger
      return x.size() <=> y.size();
    if (const auto c = x.compare(y); c != 0)
      return c <=> 0;
  }
  return a.elements_.size() <=> b.elements_.size();
}

QList<MediaPath> sorted_by_name(QList<MediaPath> paths) {
  struct Keys {
    NaturalKey name;
    NaturalKey whole;
    QByteArray bytes;
  };
  std::vector<Keys> keys;
  keys.reserve(paths.size());
  for (const MediaPath &p : paths)
    keys.push_back({natural_key(p.name()), natural_key(p.text()), p.text().toUtf8()});
  std::vector<qsizetype> order(paths.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
    const Keys &x = keys[a];
    const Keys &y = keys[b];
    return std::tie(x.name, x.whole, x.bytes) < std::tie(y.name, y.whole, y.bytes);
  });
  QList<MediaPath> out;
  out.reserve(paths.size());
  // Each index occurs once in the order, so no path is moved from twice.
  for (qsizetype i : order)
    out.append(std::move(paths[i]));
  return out;
}

} // namespace avbatch
