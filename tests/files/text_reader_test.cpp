// The world file's text reader: numbers, line ends, the end of the text,
// and the failure it keeps.
#include "files/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/file_error.h"
#include "files/world_file.h"
#include "files_fixture.h"

namespace quorvin {
namespace {

class TextReaderTest : public FilesTest {
 protected:
  // A new reader over `bytes`.
  void Open(std::string_view bytes) {
    bytes_ = std::string(bytes);
    source_ = std::make_unique<MemorySource>(bytes_);
    reader_ = std::make_unique<TextReader>(*source_);
  }
  std::int32_t ReadNumber() { return reader_->ReadNumber(); }
  std::uint8_t ReadByte() { return reader_->ReadByte(); }
  bool AtEnd() { return reader_->AtEnd(); }
  bool AtLineEnd() { return reader_->AtLineEnd(); }
  void SkipLine() { reader_->SkipLine(); }
  // The file error code the reader's failure stands for; 0 when none.
  int Pending() const {
    return reader_->Failure().kind == ReadFailure::Kind::MalformedNumber ? MalformedNumber
           : reader_->Failed()                                           ? OtherFileError
                                                                         : 0;
  }

 private:
  std::string bytes_;
  std::unique_ptr<MemorySource> source_;
  std::unique_ptr<TextReader> reader_;
};

struct NumberCase {
  std::string bytes;
  std::int32_t value;
  int pending;
  // What ReadByte gives next: the byte that ended the token stays in the file.
  std::uint8_t next;
};

TEST_F(TextReaderTest, ReadNumberForms) {
  const std::vector<NumberCase> cases = {
      {"42\r\n", 42, 0, '\r'},
      {"  \t\r\n\r\n  17 rest", 17, 0, ' '},  // blanks and blank lines first
      {"12\tWorld size", 12, 0, '\t'},
      {"007", 7, 0, 0x1A},
      {"+7 ", 7, 0, ' '},
      {"-5\r\n", -5, 0, '\r'},
      {"$50", 80, 0, 0x1A},
      {"$ff ", 255, 0, ' '},
      {"$FFFFFFFF", -1, 0, 0x1A},
      {"-$1", -1, 0, 0x1A},
      {"+$10", 16, 0, 0x1A},
      {"-$80000000", INT32_MIN, 0, 0x1A},
      {"$000000000000000000000000000001", 1, 0, 0x1A},  // leading zeros do not count
      {"2147483647", INT32_MAX, 0, 0x1A},
      {"-2147483648", INT32_MIN, 0, 0x1A},
      {"00000000000000000000000000000000123", 0, 0, '1'},  // the token is cut after 32 bytes
      {"", 0, 0, 0x1A},
      {" \r\n \x1A 5", 0, 0, 0x1A},  // the end of the text comes first
      {"12abc\r\n", 0, MalformedNumber, '\r'},
      {"1.5", 0, MalformedNumber, 0x1A},
      {"-", 0, MalformedNumber, 0x1A},
      {"+", 0, MalformedNumber, 0x1A},
      {"$", 0, MalformedNumber, 0x1A},
      {"-$", 0, MalformedNumber, 0x1A},
      {"$G", 0, MalformedNumber, 0x1A},
      {"$-1", 0, MalformedNumber, 0x1A},
      {"--1", 0, MalformedNumber, 0x1A},
      {"2147483648", 0, MalformedNumber, 0x1A},
      {"-2147483649", 0, MalformedNumber, 0x1A},
      {"99999999999999999999999", 0, MalformedNumber, 0x1A},
      {"$100000000", 0, MalformedNumber, 0x1A},
      {"Block", 0, MalformedNumber, 0x1A},
      {"\xB2", 0, MalformedNumber, 0x1A},  // bytes above 0x7F are token bytes too
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("bytes \"" + c.bytes + "\"");
    Open(c.bytes);
    EXPECT_EQ(ReadNumber(), c.value);
    EXPECT_EQ(Pending(), c.pending);
    if (c.pending == 0) {
      EXPECT_EQ(ReadByte(), c.next);
    }
  }
}

TEST_F(TextReaderTest, MalformedNumberReport) {
  WriteFile("text", "12abc");
  try {
    ReadWorldFile("text");
    FAIL() << "a malformed number did not end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 106);
    EXPECT_EQ(e.console_line, "Runtime error 106 reading 'text': malformed number");
    EXPECT_EQ(e.stream, ConsoleStream::Err);
  }
}

TEST_F(TextReaderTest, ReadsNothingAfterAFailure) {
  Open("12abc 7\r\nxyz");
  ReadNumber();
  ASSERT_EQ(Pending(), MalformedNumber);
  EXPECT_EQ(ReadNumber(), 0);
  EXPECT_EQ(ReadByte(), 0x1A);
  EXPECT_TRUE(AtEnd());
  SkipLine();
  EXPECT_EQ(Pending(), MalformedNumber) << "the first failure is the one kept";
}

// A source that refuses its second read.
class FailingSource final : public ByteSource {
 public:
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override {
    if (++reads > 1) {
      errno = EIO;
      return -1;
    }
    const std::string line = std::string(size - 2, ' ') + "\r\n";
    std::copy(line.begin(), line.end(), buffer);
    return static_cast<ssize_t>(size);
  }
  int CarriageReturnAhead() override { return 1; }
  int reads = 0;
};

TEST_F(TextReaderTest, ARefusedReadIsAHostFailure) {
  FailingSource source;
  TextReader reader(source);
  reader.SkipLine();  // the whole first buffer
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.ReadNumber(), 0);
  EXPECT_EQ(reader.Failure().kind, ReadFailure::Kind::Host);
  EXPECT_EQ(reader.Failure().host_error, EIO);
  EXPECT_EQ(source.reads, 2) << "nothing is read after the failure";
  reader.SkipLine();
  EXPECT_EQ(source.reads, 2);
}

TEST_F(TextReaderTest, EndOfTextAndBytes) {
  Open(
      "a\x1A"
      "b");
  EXPECT_FALSE(AtEnd());
  EXPECT_FALSE(AtLineEnd());
  EXPECT_EQ(ReadByte(), 'a');
  EXPECT_TRUE(AtEnd());
  EXPECT_TRUE(AtLineEnd());
  SkipLine();                   // stops before the 0x1A
  EXPECT_EQ(ReadByte(), 0x1A);  // ReadByte takes it like any byte
  EXPECT_EQ(ReadByte(), 'b');
  EXPECT_TRUE(AtEnd());
  EXPECT_EQ(ReadByte(), 0x1A);  // no byte left: 0x1A, nothing taken
  EXPECT_EQ(Pending(), 0);

  Open("\r\n");
  EXPECT_TRUE(AtLineEnd());
  EXPECT_FALSE(AtEnd());
  EXPECT_EQ(ReadByte(), '\r');
  EXPECT_EQ(ReadByte(), '\n');
}

// Where SkipLine leaves the reader: the byte ReadByte takes next.
struct SkipCase {
  std::string bytes;
  std::uint8_t next;
};

TEST_F(TextReaderTest, SkipLineEnds) {
  const std::vector<SkipCase> cases = {
      {"ab\r\ncd", 'c'},    {"ab\rcd", 'c'},  // a CR alone ends the line too
      {"ab\r\n\ncd", '\n'},  // one LF belongs to the CR, the next is an ordinary byte
      {"ab\ncd", 'c'},       // no CR anywhere: LF ends the line
      {"ab\n\r\ncd", 'c'},   // a CR in the text: the lone LF is an ordinary byte
      {"ab", 0x1A},         {"ab\x1A\r\ncd", 0x1A}, {"\r\nx", 'x'},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE("bytes \"" + c.bytes + "\"");
    Open(c.bytes);
    SkipLine();
    EXPECT_EQ(ReadByte(), c.next);
  }
}

// A text read a line at a time, one ReadByte and a SkipLine for each byte of
// `firsts`: the bytes ReadByte gives.
struct LineEndCase {
  const char* what;
  std::string bytes;
  std::string firsts;
};

TEST_F(TextReaderTest, LineFeedEndsALineOnlyInATextWithoutACarriageReturn) {
  // Beyond the reader's buffer and beyond one chunk of a file's look ahead.
  const std::string far(70000, 'x');
  const std::vector<LineEndCase> cases = {
      {"LF alone", "a\nb\nc\n", "abc"},
      {"LF alone, no line end at the end", "a\nb\nc", "abc"},
      {"CR LF, an LF inside a line", "a\nb\r\nc\r\n", "ac\x1A"},
      {"a CR only at the very end", "a\nb\nc\r", "a\x1A"},
      {"a CR far beyond the first LF", "a\nb\n" + far + "\r", "a\x1A"},
      {"a CR before the first LF", "x\ra\nb\n", "xa\x1A"},
      {"a CR only after 0x1A", "a\nb\n\x1A\r", "a\x1A"},
      {"no CR in a long text", "a\nb\n" + far + "\nc", "abxc"},
  };
  for (const LineEndCase& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.bytes);
    std::string firsts;
    for (std::size_t i = 0; i < c.firsts.size(); ++i) {
      firsts += static_cast<char>(ReadByte());
      SkipLine();
    }
    EXPECT_EQ(firsts, c.firsts);
    EXPECT_EQ(Pending(), 0);
  }
}

TEST_F(TextReaderTest, ALoneLineFeedInACarriageReturnTextIsAnOrdinaryByte) {
  Open("*\n*\r\n");
  EXPECT_EQ(ReadByte(), '*');
  EXPECT_FALSE(AtLineEnd());
  EXPECT_EQ(ReadByte(), '\n');
  EXPECT_EQ(ReadByte(), '*');
  EXPECT_TRUE(AtLineEnd());

  Open("*\n*");
  EXPECT_EQ(ReadByte(), '*');
  EXPECT_TRUE(AtLineEnd());
  EXPECT_FALSE(AtEnd());
  SkipLine();
  EXPECT_EQ(ReadByte(), '*');
}

// Bytes in memory that count how often the reader asks whether a CR lies
// ahead, and that refuse to say when given an error.
class AskedSource final : public ByteSource {
 public:
  explicit AskedSource(std::string bytes, int refusal = 0)
      : bytes_(std::move(bytes)), memory_(bytes_), refusal_(refusal) {}
  ssize_t Read(std::uint8_t* buffer, std::size_t size) override {
    return memory_.Read(buffer, size);
  }
  int CarriageReturnAhead() override {
    ++asked;
    if (refusal_ != 0) {
      errno = refusal_;
      return -1;
    }
    return memory_.CarriageReturnAhead();
  }
  int asked = 0;

 private:
  std::string bytes_;
  MemorySource memory_;
  int refusal_;
};

TEST_F(TextReaderTest, TheSourceIsAskedOnceAndNeverForACrLfText) {
  std::string cr_lf;
  std::string lf;
  for (int i = 0; i < 40; ++i) {
    cr_lf += std::to_string(i) + " line\r\n";
    lf += std::to_string(i) + " line\n";
  }
  for (const auto& [bytes, asked] : {std::pair{cr_lf, 0}, std::pair{lf, 1}}) {
    AskedSource source(bytes);
    TextReader reader(source);
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(reader.ReadNumber(), i);
      reader.SkipLine();
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(source.asked, asked);
  }
}

TEST_F(TextReaderTest, ASourceThatCannotSayIsAHostFailure) {
  AskedSource source("1\n2\n", EIO);
  TextReader reader(source);
  EXPECT_EQ(reader.ReadNumber(), 1);
  EXPECT_TRUE(reader.AtLineEnd());
  EXPECT_EQ(reader.Failure().kind, ReadFailure::Kind::Host);
  EXPECT_EQ(reader.Failure().host_error, EIO);
  EXPECT_EQ(reader.ReadNumber(), 0) << "nothing is read after the failure";
  EXPECT_EQ(source.asked, 1);
}

TEST_F(TextReaderTest, LineFeedAfterATakenCarriageReturnIsAnOrdinaryByte) {
  // The LF of a CR LF pair stays part of that line end even when ReadByte took
  // the CR, so CR LF files read exactly as they always did.
  Open("\r\nrest of line\r\nnext");
  EXPECT_EQ(ReadByte(), '\r');
  EXPECT_FALSE(AtLineEnd());
  SkipLine();
  EXPECT_EQ(ReadByte(), 'n');
}

TEST_F(TextReaderTest, LongTextThroughTheBuffer) {
  // Lines that straddle the 128-byte buffer read the same as short ones.
  std::string bytes;
  for (int i = 0; i < 100; ++i)
    bytes += std::to_string(i * 1000) + "\t: filler text\r\n";
  Open(bytes);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(ReadNumber(), i * 1000);
    SkipLine();
  }
  EXPECT_TRUE(AtEnd());
  EXPECT_EQ(Pending(), 0);
}

}  // namespace
}  // namespace quorvin
