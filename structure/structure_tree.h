#pragma once
// The tree a structure panel and the batch listing show: one node per
// field, instance, array item or page of items, each with its name, where
// its bytes are, its value as text and its doc. A node's children are made
// when they are first asked for, which is when the structure or instance
// behind them is read; an array of more than PAGE_ITEMS items shows pages
// of items ("[0 … 999]"), pages of pages past that, so a repeat of
// millions of items opens at once.

#include "source/types.h"
#include "structure/structure_objects.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tav {

class StructureNode {
public:
    static constexpr Size PAGE_ITEMS = 1000;

    enum class Kind { Structure, Array, Page, Scalar };

    StructureNode(StructureNode* parent, FieldRecord record);
    // A page of array from first up to end (not included).
    StructureNode(StructureNode* parent, std::shared_ptr<ArrayObject> array, Size first, Size end);

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    // The path as the batch listing writes it: header.sections[3].name; a
    // page adds nothing of its own.
    [[nodiscard]] std::string path() const;
    [[nodiscard]] Address address() const { return address_; }
    [[nodiscard]] Size size() const { return size_; }
    [[nodiscard]] const std::string& value() const { return value_; }
    [[nodiscard]] const std::string& doc() const { return doc_; }
    // Why this field failed; empty when it was read.
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] bool isBranch() const { return kind_ != Kind::Scalar; }
    // A value instance naming a structure or an array read elsewhere
    // (linked: _root.sections[link]): a branch that opens, but not a place
    // of its own, so the listing does not walk it again (nor round a cycle).
    [[nodiscard]] bool isAlias() const { return isBranch() && attribute_ != nullptr && attribute_->value; }
    // Items of an array or a page.
    [[nodiscard]] Size itemCount() const { return end_ - first_; }
    [[nodiscard]] StructureNode* parent() const { return parent_; }
    // 0 for the fields of the root.
    [[nodiscard]] int depth() const;

    // Reads what is needed to list the children.
    [[nodiscard]] std::size_t childCount();
    [[nodiscard]] StructureNode* child(std::size_t index);
    [[nodiscard]] std::size_t indexInParent() const { return indexInParent_; }

    // The inspector's name of the type a scalar's bytes can be typed as
    // ("u16le", "i8", "f64be"), or none: bit fields, texts and bytes are
    // not edited here.
    [[nodiscard]] std::optional<std::string> editType() const;

private:
    void makeChildren();
    void add(std::unique_ptr<StructureNode> node);

    StructureNode* parent_ = nullptr;
    std::size_t indexInParent_ = 0;
    Kind kind_ = Kind::Scalar;
    std::string name_;
    Address address_ = 0;
    Size size_ = 0;
    std::string value_;
    std::string doc_;
    std::string error_;
    Value held_;
    const AttributeDefinition* attribute_ = nullptr;
    Endian endian_ = Endian::Unset;
    std::shared_ptr<ArrayObject> array_;
    Size first_ = 0;
    Size end_ = 0;
    bool childrenMade_ = false;
    std::vector<std::unique_ptr<StructureNode>> children_;
};

class StructureTree {
public:
    StructureTree(std::shared_ptr<const FormatDefinition> definition, const ByteSource& source);

    [[nodiscard]] StructureNode& root() { return *root_; }
    [[nodiscard]] const FormatDefinition& definition() const { return *definition_; }

private:
    std::shared_ptr<const FormatDefinition> definition_;
    std::shared_ptr<StructObject> structure_;
    std::unique_ptr<StructureNode> root_;
};

} // namespace tav
