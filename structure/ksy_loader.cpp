/*
 * Turns YAML text into a tree of definitions by walking the parsed nodes with one reading method
 * per section, refusing keys it does not know. loadFile finds a file by its canonical path and
 * hands its text to loadText, which reads meta, then the types, then the queued imports, and each
 * import goes back through loadFile. The readers share file_, the name put in messages, so a
 * nested load has to leave it as it was for the importer. A refusal travels as a DefinitionError
 * up to the two public functions, which turn it into the error text of their result.
 */
#include "structure/ksy_loader.h"

#include "structure/text_encoding.h"

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace tav {

namespace {

// Carries a finished message, place included, from any depth of the readers to the public
// functions. It does not derive from std::exception, so a handler has to name this type to catch
// it.
struct DefinitionError {
    std::string message;
};

// Keys every section may carry for people and other tools; they change nothing read.
bool isCommentKey(const std::string& key) {
    // The test for an empty key comes first because front() on an empty string is undefined.
    // yaml-cpp gives an empty Scalar() for a key that is a list or a map, so such a key passes
    // here as a comment too.
    return key.empty() || key.front() == '-' || key == "doc" || key == "doc-ref";
}

// Lives for one public call. Its maps and its current file name are shared by the whole chain of
// imports, so one object must not serve two loads at once.
class Loader {
public:
    Loader(std::vector<std::string> formatFolders) : formatFolders_(std::move(formatFolders)) {}

    // Returns the definition already built for this file, or reads it and its imports. The key is
    // in loading_ from before the text is read until its last import is done, which is how a file
    // that imports itself through others is noticed. On a throw the key stays there, which does no
    // harm as the Loader ends with the call.
    std::shared_ptr<const FormatDefinition> loadFile(const std::string& path) {
        std::error_code error;
        // Canonical paths make "a/../riff.ksy" and "riff.ksy" one key, so both spellings share one
        // definition. If the path cannot be resolved the result is empty and the path as given
        // becomes the key.
        const std::string canonical = std::filesystem::weakly_canonical(path, error).string();
        const std::string key = canonical.empty() ? path : canonical;
        if (const auto found = loaded_.find(key); found != loaded_.end()) {
            return found->second;
        }
        if (loading_.count(key) != 0) {
            throw DefinitionError{path + ": the imports form a cycle through this file"};
        }
        std::ifstream in(path, std::ios::binary);
        // Binary mode keeps the bytes as they are on disk, without newline translation on
        // platforms that do it.
        if (!in) {
            throw DefinitionError{path + ": cannot read the file"};
        }
        std::ostringstream text;
        text << in.rdbuf();
        loading_.insert(key);
        auto definition = loadText(text.str(), path);
        loading_.erase(key);
        loaded_[key] = definition;
        return definition;
    }

    // Builds one definition from text; path is not opened here, it serves messages, the fallback
    // name and the search for imports. The order matters: meta before the types, since it gives
    // the root its name, and imports last, since each of them changes file_.
    std::shared_ptr<const FormatDefinition> loadText(const std::string& text, const std::string& path) {
        YAML::Node document;
        try {
            document = YAML::Load(text);
        } catch (const YAML::Exception& exception) {
            throw DefinitionError{path + ":" + std::to_string(exception.mark.line + 1) + ":" +
                                  std::to_string(exception.mark.column + 1) + ": " + exception.msg};
        }
        // Has to come before the first call of place or fail, as both take the file name from
        // here.
        file_ = path;
        auto definition = std::make_shared<FormatDefinition>();
        definition->file = path;
        if (!document.IsMap()) {
            fail(document, "a definition is a map with meta and seq");
        }
        auto root = std::make_unique<TypeDefinition>();
        // A plain pointer back to the owner: the definition holds the root, so it is valid as long
        // as the definition lives. Nested types copy it in readType, so it must be set before that
        // call.
        root->format = definition.get();
        root->place = place(document);
        const YAML::Node meta = document["meta"];
        if (meta) {
            readMeta(meta, *definition, *root);
        }
        // Without meta/id the name comes from the file: "formats/riff.ksy" gives "riff".
        root->name = definition->id.empty() ? std::filesystem::path(path).stem().string() : definition->id;
        readType(document, *root, true);
        definition->root = std::move(root);
        // The imports are read after this file, whose name they may need for messages.
        const std::string importer = path; // NOLINT(performance-unnecessary-copy-initialization)
        // The queue is moved to a local first because loadImport can come back into loadText,
        // which fills and empties the same member. Looping over the member itself would break as
        // soon as an import had imports of its own.
        const auto imports = std::move(pendingImports_);
        pendingImports_.clear();
        for (const auto& [name, node] : imports) {
            definition->imports.push_back(loadImport(name, node, importer));
        }
        return definition;
    }

private:
    // Converts the 0-based mark of a node to a 1-based place in the file being read now.
    DefinitionPlace place(const YAML::Node& node) const {
        const YAML::Mark mark = node.Mark();
        return {file_, mark.line + 1, mark.column + 1};
    }

    // Being noreturn lets callers that must return a value end in a call to it without a return
    // statement after it.
    [[noreturn]] void fail(const YAML::Node& node, const std::string& why) const {
        const DefinitionPlace where = place(node);
        throw DefinitionError{file_ + ":" + std::to_string(where.line) + ":" + std::to_string(where.column) +
                              ": " + why};
    }

    // Returns the text of a single value. A key with nothing after it is a null node, not a
    // scalar, so it is refused here just like a list or a map.
    std::string scalar(const YAML::Node& node, const std::string& what) const {
        if (!node.IsScalar()) {
            fail(node, what + " must be a single value");
        }
        return node.Scalar();
    }

    // Parses the value as an expression and points an error at the character inside it, not just
    // at the value. With an unquoted value at column 13 and an error at offset 4, the message says
    // column 17; with quotes around the value it says 18.
    ExpressionPointer expression(const YAML::Node& node, const std::string& what) const {
        const std::string text = scalar(node, what);
        const ExpressionParse parse = parseExpression(text);
        if (!parse.error.empty()) {
            const DefinitionPlace where = place(node);
            // A quoted value starts one column after its quote.
            const int quote = node.Tag() == "!" ? 1 : 0;
            throw DefinitionError{file_ + ":" + std::to_string(where.line) + ":" +
                                  std::to_string(where.column + quote + static_cast<int>(parse.column)) +
                                  ": " + what + ": " + parse.error};
        }
        return parse.expression;
    }

    // Reads an integer literal through the expression parser, so number forms are the same as in
    // expressions. The minus sign is cut off first, as the tree has it as a Unary and not as part
    // of an Integer: "-5" is parsed as 5 and negated. Text that gives another kind, such as a
    // name, yields nullopt and the caller decides whether that is an error.
    std::optional<std::int64_t> integer(const YAML::Node& node) const {
        if (!node.IsScalar()) {
            return std::nullopt;
        }
        std::string text = node.Scalar();
        bool negative = false;
        if (!text.empty() && text.front() == '-') {
            negative = true;
            text.erase(0, 1);
        }
        const ExpressionParse parse = parseExpression(text);
        if (!parse.error.empty() || parse.expression->kind != ExpressionKind::Integer) {
            return std::nullopt;
        }
        return negative ? -parse.expression->number : parse.expression->number;
    }

    // Splits meta between two targets: id, title and extensions belong to the definition, while
    // byte order, bit order and encoding go to the root type, where nested types keep theirs as
    // well.
    void readMeta(const YAML::Node& meta, FormatDefinition& definition, TypeDefinition& type) {
        if (!meta.IsMap()) {
            fail(meta, "meta must be a map");
        }
        for (const auto& entry : meta) {
            const std::string key = entry.first.Scalar();
            const YAML::Node& value = entry.second;
            if (key == "id") {
                definition.id = scalar(value, "meta/id");
            } else if (key == "title") {
                definition.title = scalar(value, "meta/title");
            } else if (key == "file-extension") {
                if (value.IsSequence()) {
                    for (const auto& item : value) {
                        definition.fileExtensions.push_back(scalar(item, "a file extension"));
                    }
                } else {
                    definition.fileExtensions.push_back(scalar(value, "meta/file-extension"));
                }
            } else if (key == "imports") {
                if (!value.IsSequence()) {
                    fail(value, "meta/imports must be a list");
                }
                for (const auto& item : value) {
                    // Imports are only queued here, because the rest of this file is still to be
                    // read. The node goes along so that an import that is not found can be
                    // reported at its own line.
                    pendingImports_.emplace_back(scalar(item, "an import"), item);
                }
            } else if (key == "endian" || key == "bit-endian" || key == "encoding") {
                readTypeMeta(key, value, type);
            } else if (key == "application" || key == "xref" || key == "license" || key == "ks-version" ||
                       key == "tags" || key == "ks-debug" || key == "ks-opaque-types" || isCommentKey(key)) {
                continue;
            } else {
                fail(entry.first, "meta/" + key + " is not supported");
            }
        }
    }

    // Handles the three meta keys that a nested type may set too; readMeta and readType both call
    // it, and pass no other key. Any key that is neither encoding nor bit-endian is therefore
    // taken as endian.
    void readTypeMeta(const std::string& key, const YAML::Node& value, TypeDefinition& type) {
        if (key == "encoding") {
            type.encoding = scalar(value, "meta/encoding");
            return;
        }
        if (key == "bit-endian") {
            const std::string text = scalar(value, "meta/bit-endian");
            if (text != "le" && text != "be") {
                fail(value, "meta/bit-endian is le or be");
            }
            type.bitEndianBig = text == "be";
            return;
        }
        if (value.IsScalar()) {
            type.endian = endianNamed(value);
            return;
        }
        // The nodes are const here, so looking up a missing key gives a node that tests false and
        // adds nothing to the map.
        if (!value.IsMap() || !value["switch-on"] || !value["cases"] || !value["cases"].IsMap()) {
            fail(value, "meta/endian is le, be or a switch-on with cases");
        }
        type.endianSwitch = expression(value["switch-on"], "meta/endian/switch-on");
        for (const auto& item : value["cases"]) {
            // The case "_" keeps a null match, which marks the default. Code that walks
            // endianCases must test for null before it evaluates a match. The cases keep the order
            // of the file.
            ExpressionPointer match;
            if (item.first.Scalar() != "_") {
                match = expression(item.first, "an endian case");
            }
            type.endianCases.emplace_back(match, endianNamed(item.second));
        }
    }

    Endian endianNamed(const YAML::Node& value) const {
        const std::string text = scalar(value, "an endian");
        if (text == "le") {
            return Endian::Little;
        }
        if (text == "be") {
            return Endian::Big;
        }
        fail(value, "the endian '" + text + "' is neither le nor be");
    }

    // Fills one type from its map and calls itself for each nested type. Sections may come in any
    // order, since names of types and enums are stored as text here and not looked up.
    void readType(const YAML::Node& node, TypeDefinition& type, bool root) {
        if (!node.IsMap()) {
            fail(node, "the type " + type.name + " must be a map");
        }
        for (const auto& entry : node) {
            const std::string key = entry.first.Scalar();
            const YAML::Node& value = entry.second;
            if (key == "meta") {
                // The root's meta was read by readMeta before this call; reading it here again
                // would refuse keys such as id and imports, which a nested type may not have.
                if (!root) {
                    if (!value.IsMap()) {
                        fail(value, "meta must be a map");
                    }
                    for (const auto& item : value) {
                        const std::string metaKey = item.first.Scalar();
                        if (metaKey == "endian" || metaKey == "bit-endian" || metaKey == "encoding") {
                            readTypeMeta(metaKey, item.second, type);
                        } else if (!isCommentKey(metaKey)) {
                            fail(item.first, "meta/" + metaKey + " is not supported inside a type");
                        }
                    }
                }
            } else if (key == "seq") {
                if (!value.IsSequence()) {
                    fail(value, "seq must be a list");
                }
                for (const auto& item : value) {
                    type.sequence.push_back(readAttribute(item, false, ""));
                }
            } else if (key == "instances") {
                if (!value.IsMap()) {
                    fail(value, "instances must be a map");
                }
                for (const auto& item : value) {
                    // An instance takes its name from the map key, while a field of seq brings its
                    // own id.
                    type.instances.push_back(readAttribute(item.second, true, item.first.Scalar()));
                }
            } else if (key == "types") {
                if (!value.IsMap()) {
                    fail(value, "types must be a map");
                }
                for (const auto& item : value) {
                    auto nested = std::make_unique<TypeDefinition>();
                    nested->name = item.first.Scalar();
                    // The place is that of the name and not of the body: for a block map the body
                    // starts at its first key, usually a line below the name.
                    nested->place = place(item.first);
                    // Points to the enclosing type, which owns this one. The types are held
                    // through pointers, so handing one to its owner moves the pointer and leaves
                    // this address valid.
                    nested->scope = &type;
                    nested->format = type.format;
                    readType(item.second, *nested, false);
                    type.types[nested->name] = std::move(nested);
                }
            } else if (key == "enums") {
                if (!value.IsMap()) {
                    fail(value, "enums must be a map");
                }
                for (const auto& item : value) {
                    type.enums[item.first.Scalar()] = readEnum(item.first.Scalar(), item.second);
                }
            } else if (key == "params") {
                if (!value.IsSequence()) {
                    fail(value, "params must be a list");
                }
                for (const auto& item : value) {
                    if (!item.IsMap() || !item["id"]) {
                        fail(item, "a parameter needs an id");
                    }
                    type.parameters.push_back(scalar(item["id"], "a parameter's id"));
                }
            } else if (key == "doc") {
                type.doc = value.IsScalar() ? value.Scalar() : "";
            } else if (!isCommentKey(key)) {
                fail(entry.first, "the key '" + key + "' is not supported in a type");
            }
        }
    }

    // Builds lookups in both directions, number to name and name to number. If two numbers share a
    // name, names keeps both entries while values keeps the number read last.
    EnumDefinition readEnum(const std::string& name, const YAML::Node& node) const {
        if (!node.IsMap()) {
            fail(node, "the enum " + name + " must be a map");
        }
        EnumDefinition result;
        result.name = name;
        for (const auto& item : node) {
            const auto number = integer(item.first);
            if (!number) {
                fail(item.first, "an enum key must be an integer");
            }
            std::string id;
            // A value is either a plain name or a map with an id and perhaps a doc. A doc that is
            // not a single value is passed over.
            if (item.second.IsMap()) {
                if (!item.second["id"]) {
                    fail(item.second, "an enum value needs an id");
                }
                id = scalar(item.second["id"], "an enum value's id");
                if (item.second["doc"] && item.second["doc"].IsScalar()) {
                    result.docs[*number] = item.second["doc"].Scalar();
                }
            } else {
                id = scalar(item.second, "an enum value's name");
            }
            result.names[*number] = id;
            result.values[id] = *number;
        }
        return result;
    }

    // Turns the expected bytes of a field into one sequence, from a single value or a list mixing
    // numbers and text. The list [0x50, "K", 3] gives the bytes 0x50, 0x4B and 3.
    std::vector<Byte> contents(const YAML::Node& node) const {
        std::vector<Byte> bytes;
        const auto append = [&](const YAML::Node& item) {
            // yaml-cpp tags a quoted scalar "!", and a quoted item is text even if it looks like a
            // number: "65" gives the two characters 6 and 5, while a bare 65 gives the one byte
            // 65. A bare word is no integer and so falls to the text branch.
            const auto number = item.Tag() == "!" ? std::nullopt : integer(item);
            if (number) {
                if (*number < 0 || *number > 255) {
                    fail(item, "a contents byte must be from 0 to 255");
                }
                bytes.push_back(static_cast<Byte>(*number));
            } else {
                const std::string text = scalar(item, "a contents item");
                bytes.insert(bytes.end(), text.begin(), text.end());
            }
        };
        if (node.IsSequence()) {
            for (const auto& item : node) {
                append(item);
            }
        } else if (node.Tag() == "!") {
            // A quoted single value skips the number test, as quoted items of a list do.
            const std::string text = scalar(node, "contents");
            bytes.assign(text.begin(), text.end());
        } else {
            append(node);
        }
        return bytes;
    }

    // Reads a type name, a name with arguments, or a switch. Each case of a switch is read by a
    // further call, so a case may have arguments or be a switch itself. A case "_" has a null
    // match and stands for the default.
    TypeReference typeReference(const YAML::Node& node) const {
        TypeReference result;
        if (node.IsMap()) {
            if (!node["switch-on"] || !node["cases"] || !node["cases"].IsMap()) {
                fail(node, "a switched type needs switch-on and cases");
            }
            result.kind = TypeReference::Kind::Switch;
            result.switchOn = expression(node["switch-on"], "switch-on");
            for (const auto& item : node["cases"]) {
                ExpressionPointer match;
                if (item.first.Scalar() != "_") {
                    match = expression(item.first, "a case");
                }
                result.cases.emplace_back(match, std::make_shared<TypeReference>(typeReference(item.second)));
            }
            return result;
        }
        std::string text = scalar(node, "type");
        if (const auto open = text.find('('); open != std::string::npos) {
            if (text.back() != ')') {
                fail(node, "the type's arguments need a closing ')'");
            }
            // The arguments are parsed as an array by putting them in brackets, so commas inside
            // nested calls or strings are left to the parser. For "entry(4, true)" open is 5 and
            // the size 14, so 7 characters are taken, the list is "[4, true]" and the name left is
            // "entry".
            std::string list = "[";
            list.append(text, open + 1, text.size() - open - 2);
            list += ']';
            const ExpressionParse parse = parseExpression(list);
            if (!parse.error.empty()) {
                fail(node, "the type's arguments: " + parse.error);
            }
            result.arguments = parse.expression->operands;
            text.erase(open);
        }
        if (builtIn(text, result)) {
            return result;
        }
        // A name that is not built in is kept as text and not checked, since the type may be
        // declared further down or in an import that is not read yet.
        result.kind = TypeReference::Kind::User;
        result.userName = text;
        return result;
    }

    // u1..u8, s1..s8, f4, f8 with an optional le/be; b1..b64 with one too; str, strz.
    static bool builtIn(const std::string& text, TypeReference& result) {
        if (text == "str") {
            result.kind = TypeReference::Kind::String;
            return true;
        }
        if (text == "strz") {
            result.kind = TypeReference::Kind::TerminatedString;
            return true;
        }
        // Returns false instead of failing from here on, because a name such as "block" or "u3"
        // may still be a user type. The result is not written before a name is accepted.
        if (text.size() < 2 || (text[0] != 'u' && text[0] != 's' && text[0] != 'f' && text[0] != 'b')) {
            return false;
        }
        std::size_t end = 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) {
            ++end;
        }
        // Needs one or two digits. The upper limit also keeps stoi below from overflowing on a
        // long run of digits.
        if (end == 1 || end - 1 > 2) {
            return false;
        }
        const int width = std::stoi(text.substr(1, end - 1));
        const std::string suffix = text.substr(end);
        if (!suffix.empty() && suffix != "le" && suffix != "be") {
            return false;
        }
        // "u4le" splits into width 4 and suffix "le"; "b12" has no suffix and gets Unset, which
        // records that the name itself gives no order.
        const Endian endian = suffix.empty() ? Endian::Unset : suffix == "le" ? Endian::Little : Endian::Big;
        switch (text[0]) {
        case 'u':
        case 's':
            if (width != 1 && width != 2 && width != 4 && width != 8) {
                return false;
            }
            result.kind = text[0] == 'u' ? TypeReference::Kind::Unsigned : TypeReference::Kind::Signed;
            break;
        case 'f':
            if (width != 4 && width != 8) {
                return false;
            }
            result.kind = TypeReference::Kind::Float;
            break;
        default:
            if (width < 1 || width > 64) {
                return false;
            }
            result.kind = TypeReference::Kind::Bits;
            break;
        }
        result.width = width;
        result.endian = endian;
        return true;
    }

    // Splits "xor(0x5f)" into the name "xor" and the argument "0x5f". Text without a closing
    // parenthesis at the end stays whole as the name and so matches none of the steps that take an
    // argument in parentheses.
    ProcessStep process(const YAML::Node& node) const {
        const std::string text = scalar(node, "process");
        ProcessStep step;
        std::string name = text;
        std::string argument;
        if (const auto open = text.find('('); open != std::string::npos && text.back() == ')') {
            name = text.substr(0, open);
            argument = text.substr(open + 1, text.size() - open - 2);
        }
        // An argument rules zlib out, so "zlib(3)" goes on to the refusal at the end.
        if (name == "zlib" && argument.empty()) {
            step.kind = ProcessStep::Kind::Zlib;
            return step;
        }
        if (name == "xor" || name == "rol" || name == "ror") {
            step.kind = name == "xor"   ? ProcessStep::Kind::Xor
                        : name == "rol" ? ProcessStep::Kind::RotateLeft
                                        : ProcessStep::Kind::RotateRight;
            const ExpressionParse parse = parseExpression(argument);
            if (!parse.error.empty()) {
                fail(node, "process " + name + ": " + parse.error);
            }
            step.argument = parse.expression;
            return step;
        }
        fail(node, "the process '" + text + "' is not supported (zlib, xor, rol and ror are)");
    }

    // A bare value is short for eq, so "valid: 5" and "valid: {eq: 5}" give the same rule. Bounds
    // can be given together, as each key fills its own part of the rule.
    ValidRule valid(const YAML::Node& node) const {
        ValidRule rule;
        if (!node.IsMap()) {
            rule.equals = expression(node, "valid");
            return rule;
        }
        for (const auto& item : node) {
            const std::string key = item.first.Scalar();
            if (key == "eq") {
                rule.equals = expression(item.second, "valid/eq");
            } else if (key == "min") {
                rule.min = expression(item.second, "valid/min");
            } else if (key == "max") {
                rule.max = expression(item.second, "valid/max");
            } else if (key == "any-of") {
                if (!item.second.IsSequence()) {
                    fail(item.second, "valid/any-of must be a list");
                }
                for (const auto& value : item.second) {
                    rule.anyOf.push_back(expression(value, "valid/any-of"));
                }
            } else if (key == "expr") {
                rule.expression = expression(item.second, "valid/expr");
            } else if (!isCommentKey(key)) {
                fail(item.first, "valid/" + key + " is not supported");
            }
        }
        return rule;
    }

    // Reads a field of seq or an instance; the flag decides whether id is allowed, or pos, io and
    // value. Keys may come in any order, so rules that involve several keys are checked after the
    // loop, when the whole field is known.
    AttributeDefinition readAttribute(const YAML::Node& node, bool instance, const std::string& name) {
        if (!node.IsMap()) {
            fail(node, "a field must be a map");
        }
        AttributeDefinition field;
        field.isInstance = instance;
        field.id = name;
        field.place = place(node);
        for (const auto& entry : node) {
            const std::string key = entry.first.Scalar();
            const YAML::Node& value = entry.second;
            if (key == "id" && !instance) {
                field.id = scalar(value, "id");
            } else if (key == "doc") {
                field.doc = value.IsScalar() ? value.Scalar() : "";
            } else if (key == "type") {
                field.type = typeReference(value);
            } else if (key == "size") {
                field.size = expression(value, "size");
            } else if (key == "size-eos") {
                field.sizeEos = scalar(value, "size-eos") == "true";
            } else if (key == "contents") {
                field.contents = contents(value);
            } else if (key == "terminator") {
                const auto number = integer(value);
                if (!number || *number < 0 || *number > 255) {
                    fail(value, "terminator must be a byte from 0 to 255");
                }
                field.terminator = static_cast<int>(*number);
            } else if (key == "pad-right") {
                const auto number = integer(value);
                if (!number || *number < 0 || *number > 255) {
                    fail(value, "pad-right must be a byte from 0 to 255");
                }
                field.padRight = static_cast<int>(*number);
            } else if (key == "include" || key == "consume" || key == "eos-error") {
                // The three flags share one check: other spellings such as "yes" are refused, and
                // the conditional then picks the member that is assigned.
                const std::string text = scalar(value, key);
                if (text != "true" && text != "false") {
                    fail(value, key + " is true or false");
                }
                (key == "include"   ? field.include
                 : key == "consume" ? field.consume
                                    : field.eosError) = text == "true";
            } else if (key == "encoding") {
                field.encoding = scalar(value, "encoding");
            } else if (key == "repeat") {
                const std::string text = scalar(value, "repeat");
                if (text == "eos") {
                    field.repeat = Repeat::Eos;
                } else if (text == "expr") {
                    field.repeat = Repeat::Expression;
                } else if (text == "until") {
                    field.repeat = Repeat::Until;
                } else {
                    fail(value, "repeat is eos, expr or until");
                }
            } else if (key == "repeat-expr" || key == "repeat-until") {
                // Count and end condition share one slot; field.repeat tells which of the two it
                // holds.
                field.repeatExpression = expression(value, key);
            } else if (key == "if") {
                field.condition = expression(value, "if");
            } else if (key == "process") {
                field.process = process(value);
            } else if (key == "enum") {
                field.enumName = scalar(value, "enum");
            } else if (key == "valid") {
                field.valid = valid(value);
            } else if (instance && key == "pos") {
                field.position = expression(value, "pos");
            } else if (instance && key == "io") {
                field.stream = expression(value, "io");
            } else if (instance && key == "value") {
                field.value = expression(value, "value");
            } else if (!isCommentKey(key)) {
                fail(entry.first,
                     "the key '" + key + "' is not supported in " + (instance ? "an instance" : "a field"));
            }
        }
        if (!instance && field.id.empty()) {
            fail(node, "a field of seq needs an id");
        }
        if ((field.repeat == Repeat::Expression || field.repeat == Repeat::Until) &&
            !field.repeatExpression) {
            fail(node, field.repeat == Repeat::Until ? "repeat: until needs repeat-until"
                                                     : "repeat: expr needs repeat-expr");
        }
        // None is left when there was no type key, as typeReference sets another kind on each of
        // its paths. Such a field, like a str, says nothing about where it ends. A strz is exempt
        // because its type already implies a terminator.
        const bool bytesLike =
            field.type.kind == TypeReference::Kind::None || field.type.kind == TypeReference::Kind::String;
        if (bytesLike && !field.value && !field.contents && !field.size && !field.sizeEos &&
            !field.terminator) {
            fail(node, "the field " + field.id + " needs a type, a size, size-eos or a terminator");
        }
        // A string type is checked even if it names no encoding of its own, while other fields are
        // checked only when they name one. The encoding in meta plays no part here.
        if (!field.encoding.empty() || field.type.kind == TypeReference::Kind::String ||
            field.type.kind == TypeReference::Kind::TerminatedString) {
            if (!isKnownEncoding(field.encoding)) {
                fail(node, "the encoding '" + field.encoding + "' is not supported");
            }
        }
        return field;
    }

    // Collects the possible paths in order of preference and loads the first that is a regular
    // file. An absolute name prefers the format folders, then the nearest folder above the
    // importer. The node is the import's entry and serves the message when nothing matches.
    std::shared_ptr<const FormatDefinition> loadImport(const std::string& name, const YAML::Node& node,
                                                       const std::string& importer) {
        namespace fs = std::filesystem;
        const std::string fileName = name + ".ksy";
        std::vector<fs::path> candidates;
        // This is empty when the importer's path has no folder part, and a relative import is then
        // looked up in the working directory.
        const fs::path beside = fs::path(importer).parent_path();
        if (!name.empty() && name.front() == '/') {
            for (const std::string& folder : formatFolders_) {
                // The leading slash is cut off because joining a folder with an absolute path
                // would drop the folder. "/common/riff" becomes "common/riff.ksy" under each
                // folder.
                candidates.push_back(fs::path(folder) / fileName.substr(1));
            }
            for (fs::path above = fs::absolute(beside); !above.empty(); above = above.parent_path()) {
                candidates.push_back(above / fileName.substr(1));
                // The parent of a root directory is that root itself, so without this break the
                // loop would not end.
                if (above == above.parent_path()) {
                    break;
                }
            }
        } else {
            candidates.push_back(beside / fileName);
        }
        for (const fs::path& candidate : candidates) {
            // With an error code, a folder that is missing or cannot be read counts as no match
            // and the search goes on instead of throwing.
            std::error_code error;
            if (fs::is_regular_file(candidate, error)) {
                // Loading another file sets file_ to that file. It is put back so that a later
                // import of the same importer that is not found is reported under the importer's
                // name.
                const std::string saved = file_;
                auto definition = loadFile(candidate.string());
                file_ = saved;
                return definition;
            }
        }
        fail(node, "the import " + name + " is found nowhere");
    }

    // Searched in this order for imports that start with a slash.
    std::vector<std::string> formatFolders_;
    // The file whose nodes are being read, as place and fail report it.
    std::string file_;
    // Filled by readMeta and emptied by loadText before the first import is loaded, so it holds
    // the imports of one file at a time.
    std::vector<std::pair<std::string, YAML::Node>> pendingImports_;
    // Finished definitions by canonical path. Two files that import the same third one share a
    // single object.
    std::map<std::string, std::shared_ptr<const FormatDefinition>> loaded_;
    // Files that are begun but not finished. It is tested after loaded_, so a file imported twice
    // is fine and one met again inside its own imports is a cycle.
    std::set<std::string> loading_;
};

} // namespace

// Starts with a new Loader, so a second call reads the files again and sees changes made on disk
// since the first.
DefinitionLoad loadFormatDefinition(const std::string& path, const std::vector<std::string>& formatFolders) {
    DefinitionLoad result;
    try {
        Loader loader(formatFolders);
        result.definition = loader.loadFile(path);
    } catch (const DefinitionError& error) {
        result.error = error.message;
    }
    return result;
}

// The text goes straight to loadText and is not entered in the maps of loaded files. An import
// that leads back to path therefore reads the file on disk, not this text.
DefinitionLoad loadFormatDefinitionText(const std::string& text, const std::string& path,
                                        const std::vector<std::string>& formatFolders) {
    DefinitionLoad result;
    try {
        Loader loader(formatFolders);
        result.definition = loader.loadText(text, path);
    } catch (const DefinitionError& error) {
        result.error = error.message;
    }
    return result;
}

} // namespace tav
