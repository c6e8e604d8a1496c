/*
 * Turns a sectioned settings map into TOML text and back, and moves that text to and from disk.
 * Saving goes from Value trees through to_toml_table to text, then into a temp file that is synced
 * and renamed over the target. Loading checks the size, reads the bytes and hands them to
 * from_text, which rebuilds the Values through from_table and from_node. Exceptions thrown while
 * formatting, parsing or reading are caught here and become an empty text or a Status.
 */
#include "engine/io/settings_file.h"

#include "engine/core/utf8.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include <toml++/toml.h>

namespace quorl {

namespace fs = std::filesystem;

namespace {

// --- Value -> TOML. The parser refuses invalid UTF-8, so texts and keys are
// repaired on the way out; otherwise one bad name would break the whole file.

toml::array to_toml_array(const Value::Array& a);
toml::table to_toml_table(const Value::Map& m);

// Hands the TOML node for v to sink, which stores it. The node type differs from case to case, so
// a generic callable takes it instead of a return value. For NIL the sink is not called, and that
// is how a null drops out of arrays and tables alike.
template <typename Sink>
void put_value(const Value& v, Sink&& sink) {
  switch (v.type()) {
    case Value::Type::NIL: break;
    case Value::Type::BOOL: sink(toml::value<bool>(v.as_bool())); break;
    case Value::Type::INT: sink(toml::value<int64_t>(v.as_int())); break;
    case Value::Type::FLOAT: sink(toml::value<double>(v.as_float())); break;
    case Value::Type::STRING: sink(toml::value<std::string>(utf8_fix(v.as_string()))); break;
    case Value::Type::VEC3: {
      Vec3 p = v.as_vec3();
      // TOML has no vector kind and from_node makes no VEC3, so this reads back as an ARRAY of
      // three FLOATs.
      sink(toml::array{static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)});
      break;
    }
    case Value::Type::ARRAY: sink(to_toml_array(v.as_array())); break;
    case Value::Type::MAP: sink(to_toml_table(v.as_map())); break;
  }
}

// Items after a null move down one place: [1, null, 3] is written as [1, 3].
toml::array to_toml_array(const Value::Array& a) {
  toml::array out;
  for (const Value& item : a) put_value(item, [&](auto&& node) { out.push_back(std::move(node)); });
  return out;
}

toml::table to_toml_table(const Value::Map& m) {
  toml::table out;
  for (const auto& [key, item] : m) {
    // Should two keys repair to the same text, insert_or_assign below keeps the one met last.
    std::string k = utf8_fix(key);
    put_value(item, [&](auto&& node) { out.insert_or_assign(k, std::move(node)); });
  }
  return out;
}

// --- TOML -> Value. Dates and times have no Value kind and non-finite reals
// are not accepted from a file; both are left out.

std::optional<Value> from_node(const toml::node& n);

Value::Map from_table(const toml::table& t) {
  Value::Map out;
  for (auto&& [key, node] : t) {
    if (auto v = from_node(node)) out.insert_or_assign(std::string(key.str()), std::move(*v));
  }
  return out;
}

// An empty result makes the caller skip this one entry and keep the rest, so a date in the file
// does not fail the load. In an array the later items close the gap.
std::optional<Value> from_node(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::table: return Value(from_table(*n.as_table()));
    case toml::node_type::array: {
      Value::Array out;
      for (const toml::node& item : *n.as_array()) {
        if (auto v = from_node(item)) out.push_back(std::move(*v));
      }
      return Value(std::move(out));
    }
    case toml::node_type::string: return Value(n.as_string()->get());
    case toml::node_type::integer: return Value(n.as_integer()->get());
    case toml::node_type::floating_point: {
      double d = n.as_floating_point()->get();
      if (!std::isfinite(d)) return std::nullopt;
      return Value(d);
    }
    case toml::node_type::boolean: return Value(n.as_boolean()->get());
    default: return std::nullopt;
  }
}

// err is passed in because close or unlink may change errno before the message is built.
Status io_error(const std::string& what, const fs::path& p, int err) {
  return Status::error(Status::Code::IO_ERROR, what + " " + p.string() + ": " + std::strerror(err));
}

// One write may take fewer bytes than asked, so the loop goes on from done: if the first call
// takes 4 of 10 bytes, the next starts at offset 4 with 6 left. After a false result errno still
// holds the reason.
bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      // A signal came before any byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string SettingsFile::to_text(const Sections& sections) {
  try {
    toml::table root;
    for (const auto& [name, section] : sections) root.insert_or_assign(utf8_fix(name), to_toml_table(section));
    std::ostringstream os;
    // The line break makes even an empty map give a non-empty text, so save can take an empty text
    // as failure.
    os << root << '\n';
    return os.str();
  } catch (const std::exception&) {
    return {};
  }
}

Status SettingsFile::from_text(std::string_view text, Sections& out, std::string_view source) {
  out.clear();
  try {
    toml::table root = toml::parse(text, source);
    for (auto&& [name, node] : root) {
      // Only sections count; a bare key outside any section is ignored.
      if (const toml::table* t = node.as_table()) out.emplace(std::string(name.str()), from_table(*t));
    }
  } catch (const toml::parse_error& e) {
    out.clear();
    const toml::source_region& where = e.source();
    std::string msg = std::string(source) + ":" + std::to_string(where.begin.line) + ":" +
                      std::to_string(where.begin.column) + ": " + std::string(e.description());
    return Status::error(Status::Code::PARSE_ERROR, msg);
  } catch (const std::exception& e) {
    // Conversion can fail with some sections already stored, for instance when memory runs out,
    // and a failed read must leave out empty.
    out.clear();
    return Status::error(Status::Code::PARSE_ERROR, std::string(source) + ": " + e.what());
  }
  return Status::ok();
}

Status SettingsFile::load(Sections& out) const {
  out.clear();
  std::error_code ec;
  if (!fs::exists(_path, ec)) return Status::error(Status::Code::NOT_FOUND, "no file " + _path.string());
  uintmax_t size = fs::file_size(_path, ec);
  if (ec) return Status::error(Status::Code::IO_ERROR, "cannot read " + _path.string() + ": " + ec.message());
  if (size > MAX_FILE_BYTES) return Status::error(Status::Code::INVALID, _path.string() + " is too large");
  std::string text;
  try {
    std::ifstream in(_path, std::ios::binary);
    if (!in) return Status::error(Status::Code::IO_ERROR, "cannot open " + _path.string());
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Status::error(Status::Code::IO_ERROR, "cannot read " + _path.string());
  } catch (const std::exception& e) {
    return Status::error(Status::Code::IO_ERROR, "cannot read " + _path.string() + ": " + e.what());
  }
  // The file may have grown since its size was taken, so the bytes really read are checked too.
  if (text.size() > MAX_FILE_BYTES) return Status::error(Status::Code::INVALID, _path.string() + " is too large");
  return from_text(text, out, _path.filename().string());
}

Status SettingsFile::save(const Sections& sections) const {
  std::string text = to_text(sections);
  if (text.empty()) return Status::error(Status::Code::INVALID, "cannot format settings");
  fs::path tmp = _path;
  // Appends to the file name itself, so "settings.cfg" becomes "settings.cfg.tmp" in the same
  // directory and the rename stays within one file system.
  tmp += ".tmp";

  // O_TRUNC empties a temp file left behind by a save that was cut short.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return io_error("cannot create", tmp, errno);
  // The sync must come before the rename, or a power loss could leave the new name on data that
  // never reached the disk.
  bool ok = write_all(fd, text) && ::fsync(fd) == 0;
  int err = errno;
  // close can report a late write error. An earlier error is kept, since it is the cause.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return io_error("cannot write", tmp, err);
  }

  // The temp file stays on disk here, just as after a crash; the next save overwrites it.
  if (_before_rename && !_before_rename()) {
    return Status::error(Status::Code::STOPPED, "save stopped before rename");
  }

  if (::rename(tmp.c_str(), _path.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    return io_error("cannot replace", _path, err);
  }
  // Make the rename itself durable; a failure here leaves a good file anyway.
  fs::path dir = _path.parent_path();
  // A bare file name has an empty parent path, which stands for the current directory.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return Status::ok();
}

}  // namespace quorl
