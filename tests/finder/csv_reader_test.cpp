#include "finder/csv_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"

namespace {

// Writes every event as a token: B and E for Begin and End, ( and ) for a
// row's begin and end, a comma for Separator, [bytes] for a Field.
struct Trace {
    // The tokens are appended in order of delivery, so the string shows the order of events as
    // well as their number.
    std::string text;
    int stopAt = -1;  // the event number whose first delivery answers 7
    // Any nonzero answer would do to stop; it must come back unchanged as the result of the
    // reading.
    int answer = 7;
};

// The context carries the Trace through the reader's untyped pointer, so callers must pass the
// address of a Trace. The token is added before the answer is chosen, which is why a trace
// includes the event that stopped it.
int Record(int event, const CsvField* field, void* context)
{
    auto& trace = *static_cast<Trace*>(context);
    switch (event) {
    case CSV_EVENT_BEGIN: trace.text += "B"; break;
    case CSV_EVENT_END: trace.text += "E"; break;
    case CSV_EVENT_ROW_BEGIN: trace.text += "("; break;
    case CSV_EVENT_ROW_END: trace.text += ")"; break;
    case CSV_EVENT_SEPARATOR: trace.text += ","; break;
    // Built from pointer and length, so no closing zero byte is relied on. The field is looked at
    // for this event alone.
    case CSV_EVENT_FIELD: trace.text += "[" + std::string(field->data, field->length) + "]"; break;
    default: trace.text += "?"; break;
    }
    if (event == trace.stopAt) {
        // Cleared so that a later event of the same kind is answered with 0.
        trace.stopAt = -1;
        return trace.answer;
    }
    return 0;
}

struct ReadResult {
    int result;
    std::string trace;
};

// Goes through a real file, so that opening and reading in parts are tested along with the
// parsing. The folder goes away on return, and the result keeps its own copy of the trace.
ReadResult ReadText(const std::string& bytes, int stopAt = -1, size_t partBytes = kCsvReadPartBytes)
{
    TempFolder folder;
    const auto path = folder.Write("list.csv", bytes);
    Trace trace;
    trace.stopAt = stopAt;
    const int result = ReadCsvFileInParts(path.string(), partBytes, &Record, &trace);
    return {result, trace.text};
}

struct CsvCase {
    const char* name;
    std::string bytes;
    std::string trace;
    // Left out in the table, it means that the reading succeeds.
    int result = CSV_OK;
};

class CsvReaderCases : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvReaderCases, DeliversTheEventsInOrder)
{
    const CsvCase& c = GetParam();
    const ReadResult read = ReadText(c.bytes);
    EXPECT_EQ(read.trace, c.trace);
    EXPECT_EQ(read.result, c.result);
    // Read in small parts, every cut falls somewhere else: between CR and
    // LF, between doubled quotes, inside a long field.
    for (const size_t part : {1, 2, 3, 5, 8, 700}) {
        const ReadResult inParts = ReadText(c.bytes, -1, part);
        EXPECT_EQ(inParts.trace, c.trace) << part;
        EXPECT_EQ(inParts.result, c.result) << part;
    }
}

// The longest field the reader delivers: the cases below expect 1024 bytes to pass and one more to
// stop the reading.
const std::string k1024(1024, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, CsvReaderCases,
    testing::Values(CsvCase{"PlainRows", "a,b\nc,d\n", "B([a],[b])([c],[d])E"},
                    CsvCase{"QuotedFieldsBeforeCrLf", "\"a\",\"b\"\r\n\"c\"\r\n", "B([a],[b])([c])E"},
                    CsvCase{"PlainFieldsLongerThanSixteenBytes", "0123456789abcdefghij,0123456789abcdefghijk\r\n",
                            "B([0123456789abcdefghij],[0123456789abcdefghijk])E"},
                    CsvCase{"LoneCarriageReturnInsideALongField", "0123456789abcdefgh\rij,k\n",
                            "B([0123456789abcdefghij],[k])E"},
                    CsvCase{"CommaInsideQuotes", "x,\"a,b\",c\n", "B([x],[a,b],[c])E"},
                    CsvCase{"DoubledQuotesAroundAWord", "\"say \"\"hi\"\" now\"\n", "B([say \"hi\" now])E"},
                    CsvCase{"TwoQuotesAloneAreEmpty", "\"\",b\n", "B([],[b])E"},
                    CsvCase{"PlainBytesAfterAnEmptyQuotedField", "\"\"ab,c\n", "B([ab],[c])E"},
                    CsvCase{"ThreeOpeningQuotes", "\"\"\"abc\",d\n", "B([\"abc],[d])E"},
                    CsvCase{"QuotedCrLfStaysInTheField", "\"a\r\nb\",c\r\nd\r\n", "B([a\r\nb],[c])([d])E"},
                    CsvCase{"CrLfOutsideQuotesEndsTheRow", "a\r\nb", "B([a])([b]E"},
                    CsvCase{"LastRowWithoutLineBreak", "a,b\nc,d", "B([a],[b])([c],[d]E"},
                    CsvCase{"FinalLineBreakGivesNoField", "a\n", "B([a])E"},
                    CsvCase{"TrailingCommaWithoutLineBreakLosesTheField", "a,", "B([a],E"},
                    CsvCase{"EmptyLineIsOneEmptyField", "a\n\nb\n", "B([a])([])([b])E"},
                    CsvCase{"LoneCarriageReturnIsDropped", "a\rb\n", "B([ab])E"},
                    CsvCase{"LoneCarriageReturnAtRowStartBeginsTheRowAgain", "\rab\n", "B(([ab])E"},
                    CsvCase{"CarriageReturnAsLastByte", "ab\r", "B([ab]E"},
                    CsvCase{"QuoteInsidePlainFieldIsLiteral", "ab\"c,d\n", "B([ab\"c],[d])E"},
                    CsvCase{"PlainByteAfterClosingQuoteKeepsTheFieldQuoted", "\"ab\"c,d\"\ne\n", "B([abc,d])([e])E"},
                    CsvCase{"UnbalancedQuoteRunsToTheEnd", "\"abc,def\nx", "B([abc,def\nx]E"},
                    CsvCase{"OpeningQuoteAsLastByte", "a,\"", "B([a],[]E"},
                    CsvCase{"EmptyQuotedFieldAtTheEnd", "a,\"\"", "B([a],[]E"},
                    CsvCase{"BytesAbove127AreOrdinary", "\xe9t\xe9,\xff\x80\n", "B([\xe9t\xe9],[\xff\x80])E"},
                    CsvCase{"FieldOf1024Bytes", k1024 + ",y\n", "B([" + k1024 + "],[y])E"},
                    CsvCase{"QuotedFieldOf1024Bytes", "\"" + k1024 + "\"\n", "B([" + k1024 + "])E"},
                    CsvCase{"FieldOf1025BytesStops", "a\n" + k1024 + "x,y\n", "B([a])(E", CSV_FIELD_TOO_LONG},
                    CsvCase{"QuotedFieldOf1025BytesStops", "\"" + k1024 + "x\"\n", "B(E", CSV_FIELD_TOO_LONG},
                    CsvCase{"CommaOverflowingAQuotedField", "\"" + k1024 + ",\"\n", "B(E", CSV_FIELD_TOO_LONG},
                    CsvCase{"DoubledQuoteOverflowingAField", "\"" + k1024 + "\"\"\"\n", "B(E", CSV_FIELD_TOO_LONG}),
    [](const testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

TEST(CsvReader, MissingFileGivesTwoAndNoEvent)
{
    TempFolder folder;
    Trace trace;
    EXPECT_EQ(ReadCsvFile((folder.Path() / "none.csv").string(), &Record, &trace), CSV_CANNOT_OPEN);
    EXPECT_EQ(trace.text, "");
}

TEST(CsvReader, EmptyFileOrFolderGivesThreeAndNoEvent)
{
    TempFolder folder;
    Trace trace;
    EXPECT_EQ(ReadCsvFile(folder.Write("empty.csv", "").string(), &Record, &trace), CSV_EMPTY_OR_UNREADABLE);
    // Linux lets a folder be opened for reading but refuses to read bytes from it, so it counts as
    // unreadable and not as a file that cannot be opened.
    EXPECT_EQ(ReadCsvFile(folder.Path().string(), &Record, &trace), CSV_EMPTY_OR_UNREADABLE);
    EXPECT_EQ(trace.text, "");
}

TEST(CsvReader, CallbackResultStopsTheReadingButEndStillComes)
{
    // The first comma stops the reading: field a is out, b and the second row are not, and the
    // broken row gets no closing bracket.
    const ReadResult atSeparator = ReadText("a,b\nc\n", CSV_EVENT_SEPARATOR);
    EXPECT_EQ(atSeparator.result, 7);
    EXPECT_EQ(atSeparator.trace, "B([a],E");

    const ReadResult atField = ReadText("a,b\nc\n", CSV_EVENT_FIELD);
    EXPECT_EQ(atField.result, 7);
    EXPECT_EQ(atField.trace, "B([a]E");

    // Stopping at Begin means that not even a row is opened, yet End is delivered.
    const ReadResult atBegin = ReadText("a\n", CSV_EVENT_BEGIN);
    EXPECT_EQ(atBegin.result, 7);
    EXPECT_EQ(atBegin.trace, "BE");

    // End's own answer is not the result.
    EXPECT_EQ(ReadText("a\n", CSV_EVENT_END).result, CSV_OK);
}

TEST(CsvReader, LastFieldEndingExactlyAtTheBufferEndIsNotReadPast)
{
    // The bytes sit at the very end of their own allocation, so a read past
    // them is caught by the address sanitizer build.
    for (const std::string text : {"\"", "a,\"\"", "\"ab\"", "x\r", "\"\"\""}) {
        // Exactly the text's size, without a closing zero byte that would hide a read one too far.
        auto bytes = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), bytes.get());
        Trace trace;
        // Parses from memory, because a buffer filled from a file could have room behind the last
        // byte.
        EXPECT_EQ(ParseCsvBytes(bytes.get(), text.size(), &Record, &trace), CSV_OK) << text;
        EXPECT_EQ(trace.text.back(), 'E');
    }
}

}  // namespace
