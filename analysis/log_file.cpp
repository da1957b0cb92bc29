/*
 * Reads log files in chunks through one pipeline: ReadOnlyFile gives bytes, LineSplitter cuts them
 * into lines and TableBuilder turns lines into tables or laps. ReadTables runs it to the end at
 * once, while TableReader and LapCursor read only until something is ready to hand out. At the end
 * of input the splitter must finish before the builder, as an unfinished last line may still
 * matter to the table. LapCursor goes over its table twice, first to compare it with the index and
 * then to give the laps.
 */
#include "analysis/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include "analysis/line_splitter.hpp"
#include "analysis/system_error_text.hpp"
#include "analysis/table_builder.hpp"

namespace rundomat::analysis {
namespace {

constexpr std::size_t kChunkSize = 1 << 16;

std::string SystemMessage(int error) {
  switch (error) {
    case ENOENT: return "Datei nicht gefunden";
    case EACCES:
    case EISDIR: return SystemErrorText(error);
    default: return "nicht lesbar (" + SystemErrorText(error) + ")";
  }
}

// A file opened for reading only. O_NONBLOCK keeps a FIFO from waiting for a
// writer before it is refused.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    // No descriptor exists yet, so this throws without closing. A missing file gets its own type
    // so that callers can tell it from one that cannot be read.
    if (fd_ < 0) {
      if (errno == ENOENT) throw LogFileMissing();
      throw LogFileError(SystemMessage(errno));
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) Fail(errno);
    // Opening a directory for reading succeeds, so it has to be refused here.
    if (S_ISDIR(info.st_mode)) Fail(EISDIR);
    if (!S_ISREG(info.st_mode)) {
      ::close(fd_);
      throw LogFileError("keine gewöhnliche Datei");
    }
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  void Seek(std::uint64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) Fail(errno);
  }

  // Up to `limit` bytes into `buffer`; 0 at the end of the file.
  std::size_t Read(char* buffer, std::size_t limit) {
    for (;;) {
      // A read may return fewer bytes than asked for; callers go on until they get 0. One
      // interrupted by a signal is simply repeated.
      const ssize_t got = ::read(fd_, buffer, limit);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) Fail(errno);
    }
  }

 private:
  // Closes the file itself because the destructor does not run when the constructor throws. The
  // error comes in as a value since close may change errno. With -1 stored, a later destructor
  // cannot close a descriptor number that has since been reused.
  [[noreturn]] void Fail(int error) {
    ::close(fd_);
    fd_ = -1;
    throw LogFileError(SystemMessage(error));
  }

  int fd_;
};

void Report(const TableBuilder::Result& result, const FedLine& line, const DiagnosticSink& onSkipped) {
  if (result.skipped && onSkipped) onSkipped({line.number, *result.skipped});
}

std::vector<LapTable> ReadTables(const std::filesystem::path& path, const DiagnosticSink& onSkipped, bool keepLaps,
                                 double minimumLap) {
  ReadOnlyFile file(path);
  LineSplitter splitter;
  TableBuilder builder(keepLaps, minimumLap);
  std::vector<LapTable> tables;
  // A single line can both be reported as skipped and end a table, so the two results are handled
  // independently.
  const auto onLine = [&](const FedLine& line) {
    auto result = builder.Feed(line);
    Report(result, line, onSkipped);
    if (result.ended) tables.push_back(std::move(*result.ended));
  };
  std::string buffer(kChunkSize, '\0');
  while (const std::size_t got = file.Read(buffer.data(), buffer.size())) {
    splitter.Feed(std::string_view(buffer.data(), got), onLine);
  }
  splitter.Finish(onLine);
  if (auto last = builder.Finish()) tables.push_back(std::move(*last));
  return tables;
}

}  // namespace

// What must survive between two calls of Next: the position in the file, the half-read line, the
// table being built and the tables waiting to be handed out.
struct TableReader::State {
  State(const std::filesystem::path& path, const DiagnosticSink& sink, double minimumLap,
        std::optional<std::uint64_t> readLimit)
      : file(path), builder(false, minimumLap), onSkipped(sink), limit(readLimit) {}

  ReadOnlyFile file;
  LineSplitter splitter;
  TableBuilder builder;
  DiagnosticSink onSkipped;
  std::optional<std::uint64_t> limit;
  std::uint64_t read = 0;
  bool finished = false;
  // One chunk may complete several tables; Next gives them out in file order before it reads on.
  std::deque<LapTable> ready;
  std::string buffer = std::string(kChunkSize, '\0');
};

TableReader::TableReader(const std::filesystem::path& path, const DiagnosticSink& onSkipped, double minimumLap,
                         std::optional<std::uint64_t> limit)
    : state_(std::make_unique<State>(path, onSkipped, minimumLap, limit)) {}

TableReader::~TableReader() = default;

std::uint64_t TableReader::BytesRead() const { return state_->read; }

std::optional<LapTable> TableReader::Next() {
  State& s = *state_;
  const auto onLine = [&s](const FedLine& line) {
    auto result = s.builder.Feed(line);
    Report(result, line, s.onSkipped);
    if (result.ended) s.ready.push_back(std::move(*result.ended));
  };
  while (s.ready.empty() && !s.finished) {
    std::size_t want = s.buffer.size();
    // Never asks for bytes past the limit, so `read` cannot exceed it and the subtraction cannot
    // wrap. With a limit of 100000 and full reads, the requests are 65536, 34464 and then 0, which
    // counts as the end.
    if (s.limit) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *s.limit - s.read));
    const std::size_t got = want == 0 ? 0 : s.file.Read(s.buffer.data(), want);
    s.read += got;
    if (got == 0) {
      s.splitter.Finish(onLine);
      if (auto last = s.builder.Finish()) s.ready.push_back(std::move(*last));
      // Once set, the file is not read again, even if it grows later.
      s.finished = true;
    } else {
      s.splitter.Feed(std::string_view(s.buffer.data(), got), onLine);
    }
  }
  if (s.ready.empty()) return std::nullopt;
  LapTable table = std::move(s.ready.front());
  s.ready.pop_front();
  return table;
}

std::vector<LapTable> IndexLapLog(const std::filesystem::path& path, const DiagnosticSink& onSkipped,
                                  double minimumLap) {
  return ReadTables(path, onSkipped, false, minimumLap);
}

std::vector<LapTable> ReadLapLog(const std::filesystem::path& path, const DiagnosticSink& onSkipped,
                                 double minimumLap) {
  return ReadTables(path, onSkipped, true, minimumLap);
}

// Holds its own copy of the figures to compare, so the caller's LapTable is not needed after
// construction. `table` is declared first because the members after it are initialised from it.
struct LapCursor::State {
  // What of the indexed table the reading is checked against.
  struct Indexed {
    std::uint64_t titleLine, beginOffset, contentHash, rows;
    double minimumLap;
  };

  State(const std::filesystem::path& path, const LapTable& indexed)
      : table{indexed.titleLine, indexed.beginOffset, indexed.contentHash, indexed.standings.rows, indexed.minimumLap},
        file(path),
        splitter(table.titleLine, table.beginOffset),
        builder(false, table.minimumLap),
        left(indexed.endOffset - indexed.beginOffset) {
    file.Seek(table.beginOffset);
  }

  // The table read from the file as it stands must be the one indexed.
  void Check(TableBuilder& read) const {
    const LapTable* now = read.Current();
    if (!now || now->beginOffset != table.beginOffset || now->contentHash != table.contentHash ||
        now->standings.rows != table.rows) {
      throw LogFileChanged();
    }
  }

  // Reads the table's bytes once without giving rows.
  void CheckBeforehand() {
    // Uses a splitter and a builder of its own, so those of the cursor are still fresh for the
    // real pass. `left` stays untouched for the same reason.
    LineSplitter lines(table.titleLine, table.beginOffset);
    TableBuilder read(false, table.minimumLap);
    const auto onLine = [&read](const FedLine& line) { read.Feed(line); };
    for (std::uint64_t rest = left; rest > 0;) {
      const std::size_t got = file.Read(buffer.data(),
                                        static_cast<std::size_t>(std::min<std::uint64_t>(rest, buffer.size())));
      // The file is now shorter than the index says; Check judges what was read.
      if (got == 0) break;
      rest -= got;
      lines.Feed(std::string_view(buffer.data(), got), onLine);
    }
    lines.Finish(onLine);
    Check(read);
    // Both passes share one descriptor, so the position must go back to the title.
    file.Seek(table.beginOffset);
  }

  Indexed table;
  ReadOnlyFile file;
  LineSplitter splitter;
  TableBuilder builder;
  std::uint64_t left;
  std::deque<FoldedLap> ready;
  bool finished = false;
  std::string buffer = std::string(kChunkSize, '\0');
};

LapCursor::LapCursor(const std::filesystem::path& path, const LapTable& table)
    : state_(std::make_unique<State>(path, table)) {
  state_->CheckBeforehand();
}

LapCursor::~LapCursor() = default;

// Moves the same cursor as NextLap, so a lap taken by one is not given by the other.
std::optional<LapRow> LapCursor::Next() {
  auto lap = NextLap();
  if (!lap) return std::nullopt;
  return lap->row;
}

std::optional<FoldedLap> LapCursor::NextLap() {
  State& s = *state_;
  const auto onLine = [&s](const FedLine& line) {
    auto result = s.builder.Feed(line);
    // A line that completes no lap queues nothing, and the loop below goes on reading.
    if (result.lap) s.ready.push_back(FoldedLap{*result.lap, 0, result.joinedPresses});
  };
  while (s.ready.empty() && !s.finished) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(s.left, s.buffer.size()));
    const std::size_t got = want == 0 ? 0 : s.file.Read(s.buffer.data(), want);
    s.left -= got;
    if (got == 0) {
      s.splitter.Finish(onLine);
      s.finished = true;
      // Reached only when the caller reads to the end. Laps already handed out cannot be taken
      // back, but the exception tells the caller that they may not match the index.
      s.Check(s.builder);
    } else {
      s.splitter.Feed(std::string_view(s.buffer.data(), got), onLine);
    }
  }
  if (s.ready.empty()) return std::nullopt;
  FoldedLap lap = s.ready.front();
  s.ready.pop_front();
  return lap;
}

}  // namespace rundomat::analysis
