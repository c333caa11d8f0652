// The month as a picture (hakarin-report --format svg): the shapes of MonthPicture as an
// SVG 1.1 document.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "report/month_picture.h"
#include "tools/report_format.h"

namespace hakarin::report_tool {

// An SVG 1.1 document, written as the pages come: the frame at once, the bars of each
// page as it is added, the totals at the end. Each row with a start and an end that can
// be placed (a start cell that names a date of the month, time cells hh:mm) is one
// <g class="period"> (class "period recovered" for a recovered end) holding a <rect> for
// each date it covers and a <title> with its cells; a row with only a start or only an
// end is a <circle class="open-start"> or <circle class="open-end">. The total of date d
// is the <text class="day-total"> of that line.
// The whole document of a picture `width` x `height` pixels made of `shapes`: the same
// bytes as SvgWriter writes for the pages they were made from.
std::string SvgDocument(double width, double height, const std::vector<PictureShape>& shapes);

class SvgWriter final : public OutputWriter {
 public:
  // `month` is the six digits YYYYMM.
  // With the names of several PCs (`pcs`), each PC's bars have a colour of their own, a
  // legend names them, and the totals count time used on two PCs at once once.
  SvgWriter(std::ostream& out, std::string_view month, std::vector<std::string> pcs = {},
            const Settings& settings = kDefaultSettings);

  void Add(const NumberedPage& page) override;
  void Finish() override;

 private:
  // Writes the shapes the picture has gained since the last call.
  void WriteShapes();

  std::ostream& out_;
  bool severalPcs_;
  MonthPicture picture_;
  std::string text_;  // what is being written, its room kept from one page to the next
};

}  // namespace hakarin::report_tool
