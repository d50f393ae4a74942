// The JSON document, written by the JSON library value by value: every string it writes is valid
// UTF-8 because the board's bytes go through the Windows-1252 table first, and names from the
// command line (which may be in any encoding) are written with invalid bytes replaced.
#include "dump/json_writer.h"

#include <nlohmann/json.hpp>

#include "platform/windows_1252.h"

namespace tovak::dump {
namespace {

using Json = nlohmann::ordered_json;
namespace mh = message_header;

std::string Dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A text field as the board means it: the padding spaces on the right are not part of it.
std::string FieldText(const MessageHeaderRecord& header, const Field& f) {
  std::string value = header.Text(f);
  value.erase(value.find_last_not_of(' ') + 1);
  return platform::Windows1252ToUtf8(value);
}

Json FieldValue(const MessageHeaderRecord& header, const Field& f) {
  switch (f.kind) {
    case FieldKind::kInt16:
      return header.Int16(f);
    case FieldKind::kInt32:
      return header.Int32(f);
    case FieldKind::kText:
      return FieldText(header, f);
    case FieldKind::kRaw:
      break;
  }
  // Bytes the board never assigns: shown as hex, since they are no text.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < f.width; ++i) {
    const uint8_t b = header.bytes[f.offset + i];
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// The message without its text, and without the closing brace, so the text can follow.
std::string OpenMessage(const Message& m, const MessageReader& reader) {
  Json header = Json::object();
  Json unnamed = Json::object();
  for (const Field& f : mh::kMessageHeaderLayout) {
    if (*f.name != '\0') {
      header[f.name] = FieldValue(m.header, f);
    } else {
      unnamed[std::to_string(f.offset)] = FieldValue(m.header, f);
    }
  }
  Json message = {{"number", m.number},
                  {"header", std::move(header)},
                  {"unnamed_fields", std::move(unnamed)},
                  {"text_position",
                   {{"file", reader.text_path()},
                    {"byte", m.text_at >= 0 ? Json(m.text_at + 1) : Json(nullptr)},
                    {"length", m.text_length}}}};
  std::string text = Dumped(message);
  text.pop_back();
  return text;
}

Json FindingJson(const Finding& f) {
  return {{"file", f.file},
          {"message", f.message},
          {"severity", f.severity == Severity::kProblem ? "problem" : "warning"},
          {"what", f.what}};
}

// The entries of the "messages" array, one message at a time, until the end of the file or a read
// error (which `listing` keeps).
void WriteMessages(MessageReader* listing, const Output& out) {
  const char* separator = "\n";
  Message m;
  Json text_piece = std::string();  // kept, so its buffer is reused from message to message
  while (listing->Next(&m)) {
    out(separator + OpenMessage(m, *listing) + ",\"text\":");
    separator = ",\n";
    if (!m.text_inside) {
      out("null}");
      continue;
    }
    out("\"");
    // The text goes out piece by piece, each escaped by the library and written without its
    // quotes: every byte converts to whole characters, so the pieces join into one string.
    const bool read = listing->ReadText(m, [&](std::string_view piece) {
      std::string& utf8 = text_piece.get_ref<std::string&>();
      utf8.clear();
      platform::AppendWindows1252AsUtf8(piece, &utf8);
      const std::string quoted = Dumped(text_piece);
      out(std::string_view(quoted).substr(1, quoted.size() - 2));
    });
    if (!read) return;
    out("\"}");
  }
}

}  // namespace

int WriteJsonDocument(const std::string& path, const Output& out, std::string* error) {
  // Both passes' files are opened before anything is written, so a file that cannot be opened
  // leaves no half document behind.
  MessageReader checking;
  MessageReader listing;
  if (!checking.Open(path).ok() || !listing.Open(path).ok()) {
    *error = checking.failed() ? checking.FailureLine() : listing.FailureLine();
    return kStatusUnreadable;
  }
  const Json head = {{"file", path},
                     {"kind", checking.kind() == FileKind::kBase ? "base" : "spool"},
                     {"text_file", checking.text_path()}};
  std::string text = Dumped(head);
  text.pop_back();
  out(text + ",\n\"problems\":[");

  // The texts are read by the listing pass; the checking pass needs only the headers.
  const char* separator = "\n";
  CheckCounts counts;
  const bool checked = CheckMessages(
      &checking, false,
      [&](const Finding& f) {
        out(separator + Dumped(FindingJson(f)));
        separator = ",\n";
      },
      &counts);
  if (!checked) {
    *error = checking.FailureLine();
    return kStatusUnreadable;
  }
  const Json summary = {
      {"messages", counts.messages}, {"problems", counts.problems}, {"warnings", counts.warnings}};
  out("],\n\"summary\":" + Dumped(summary) + ",\n\"messages\":[");

  WriteMessages(&listing, out);
  if (listing.failed()) {
    *error = listing.FailureLine();
    return kStatusUnreadable;
  }
  out("\n]}\n");
  return StatusOf(counts);
}

}  // namespace tovak::dump
