// A judge's reports: plain bytes on standard output, standard error or a
// report file, opened and written as the file policy says.
#include "textio/files.h"
#include "textio/textio.h"

namespace textio {

Report standard_output_report() { return {sys::standard_output_handle()}; }

Report standard_error_report() { return {sys::standard_error_handle()}; }

bool open_report(const char* name, Report& report) {
  // A file that is there already is emptied, unless it is no ordinary file
  // (a device or a pipe a judge names), which is written as it is.
  bool created = false;
  if (files::open_or_create(name, report.handle, created) != sys::Result::done) return false;
  if (created) return true;
  sys::FileStatus status;
  if (sys::file_status(report.handle, status) == sys::Result::done &&
      (status.kind != sys::Kind::ordinary || sys::truncate(report.handle, 0) == sys::Result::done))
    return true;
  sys::close(report.handle);
  return false;
}

bool write_report(Report report, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  return files::write_all(report.handle, bytes, text.size()) == text.size();
}

}  // namespace textio
