/*
 * Turns a parsed structure into a tree of rows that is built one level at a time. Asking a node
 * for its children runs makeChildren once; it parses the structure behind the node, or takes items
 * from the array it shares with its pages, and wraps each result in a new node. Names, addresses,
 * values and docs are fixed at construction, while the byte order and the index in the parent are
 * filled in as the parent adds the node. path, depth and editType then work by walking the parent
 * pointers upwards.
 */
#include "structure/structure_tree.h"

#include <cstdio>

namespace tav {

namespace {

// The inspector's name for a number of width bytes.
std::string inspectorName(TypeReference::Kind kind, int width, bool big) {
    const char letter = kind == TypeReference::Kind::Float    ? 'f'
                        : kind == TypeReference::Kind::Signed ? 'i'
                                                              : 'u';
    std::string name(1, letter);
    name += std::to_string(8 * width);
    if (width > 1) {
        name += big ? "be" : "le";
    }
    return name;
}

// Items an array lists: its items and, after an item that failed before
// it had a value, one row for that failure.
Size listedItems(const ArrayObject& array) {
    // With 5 items and a failure at index 5 the array lists 6 rows; with a failure at index 4 it
    // lists 5, since that item already has a row.
    const bool failedRow = !array.error.empty() && array.failedIndex >= array.size();
    return array.size() + (failedRow ? 1 : 0);
}

} // namespace

// attribute_ is kept as a raw pointer, so the definition it points to must outlive the node.
StructureNode::StructureNode(StructureNode* parent, FieldRecord record)
    : parent_(parent), name_(std::move(record.name)), address_(record.address), size_(record.size),
      error_(std::move(record.error)), held_(std::move(record.value)), attribute_(record.attribute) {
    if (attribute_ != nullptr) {
        doc_ = attribute_->doc;
    }
    switch (held_.kind) {
    case Value::Kind::Struct:
        kind_ = Kind::Structure;
        // The field's own doc wins; the doc of the structure's type only fills the gap.
        if (doc_.empty()) {
            doc_ = held_.structure->type->doc;
        }
        break;
    case Value::Kind::Array:
        kind_ = Kind::Array;
        array_ = held_.array;
        first_ = 0;
        end_ = listedItems(*array_);
        break;
    default:
        kind_ = Kind::Scalar;
        // A failed scalar keeps an empty value, so that its error is what is left to show.
        if (error_.empty()) {
            value_ = valueText(held_);
        }
        break;
    }
    if (held_.kind == Value::Kind::Enum && held_.enumeration != nullptr) {
        // The doc of the enum's current value goes on a line after the field's doc, or stands
        // alone when there is none.
        if (const auto found = held_.enumeration->docs.find(held_.integer);
            found != held_.enumeration->docs.end()) {
            doc_ += (doc_.empty() ? "" : "\n") + found->second;
        }
    }
}

StructureNode::StructureNode(StructureNode* parent, std::shared_ptr<ArrayObject> array, Size first, Size end)
    : parent_(parent), kind_(Kind::Page), array_(std::move(array)), first_(first), end_(end) {
    char name[64];
    std::snprintf(name, sizeof name, "[%llu … %llu]", static_cast<unsigned long long>(first),
                  static_cast<unsigned long long>(end - 1));
    name_ = name;
    // end may count the failure row, which has no bytes. With 2000 items and a failure at 2000,
    // the page starting at 2000 gets last = 2000, skips the block and keeps address and size 0.
    const Size last = std::min(end, array_->size());
    if (first < last) {
        if (array_->computed) {
            // Computed items have no spans, so the position is worked out: with an itemSize of 4,
            // item 1000 starts 4000 past array_->first.
            address_ = array_->stream->addressOf(array_->first + first * array_->itemSize);
            // For a made stream the size is madeFromLength whatever range the page covers, not the
            // items' own length.
            size_ = array_->stream->made ? array_->stream->madeFromLength : (last - first) * array_->itemSize;
        } else {
            address_ = array_->spans[first].address;
            // Items here can differ in size, so the page runs from the start of its first span to
            // the end of its last.
            size_ = array_->spans[last - 1].end() - address_;
        }
    }
}

std::string StructureNode::path() const {
    if (parent_ == nullptr) {
        return "";
    }
    std::string above = parent_->path();
    if (kind_ == Kind::Page) {
        return above;
    }
    // Item names bring their own bracket and join without a dot: "header.sections" and "[3]" give
    // "header.sections[3]".
    if (!name_.empty() && name_.front() == '[') {
        return above + name_;
    }
    return above.empty() ? name_ : above + "." + name_;
}

int StructureNode::depth() const {
    // Starting at -1 cancels the count for the root, so its fields get 0 and the root itself -1.
    // Pages are passed over, so paging an array doesn't push its items deeper.
    int depth = -1;
    for (const StructureNode* node = parent_; node != nullptr; node = node->parent_) {
        if (node->kind_ != Kind::Page) {
            ++depth;
        }
    }
    return depth;
}

std::size_t StructureNode::childCount() {
    makeChildren();
    return children_.size();
}

StructureNode* StructureNode::child(std::size_t index) {
    makeChildren();
    return index < children_.size() ? children_[index].get() : nullptr;
}

void StructureNode::add(std::unique_ptr<StructureNode> node) {
    // Must be read before the push, while the size still equals the new node's position.
    node->indexInParent_ = children_.size();
    children_.push_back(std::move(node));
}

void StructureNode::makeChildren() {
    if (childrenMade_) {
        return;
    }
    // Children are never rebuilt, so pointers handed out by child stay good as long as this node
    // lives.
    childrenMade_ = true;
    if (kind_ == Kind::Structure) {
        StructObject& structure = *held_.structure;
        // Has to come before the loop, which reads the fields this call makes sure are there.
        ensureParsed(structure);
        for (const FieldRecord& field : structure.fields) {
            if (!field.absent) {
                auto node = std::make_unique<StructureNode>(this, field);
                // The constructor doesn't know the byte order; editType falls back on this one
                // when the field's type sets none.
                node->endian_ = structure.endian;
                add(std::move(node));
            }
        }
        // A structure whose sequence failed shows no instances: they would
        // read from fields that are not there.
        if (!structure.error.empty()) {
            // With no field to carry the error, a "(start)" row is made to show it at the
            // structure's first byte.
            if (structure.fields.empty()) {
                FieldRecord failure;
                failure.name = "(start)";
                failure.address = structure.stream->addressOf(structure.start);
                failure.error = structure.error;
                add(std::make_unique<StructureNode>(this, failure));
            }
            return;
        }
        for (std::size_t i = 0; i < structure.instances.size(); ++i) {
            const FieldRecord& instance = instanceAt(structure, i);
            if (!instance.absent) {
                auto node = std::make_unique<StructureNode>(this, instance);
                node->endian_ = structure.endian;
                add(std::move(node));
            }
        }
        return;
    }
    // Scalars have no children, and neither has an array whose own field failed.
    if ((kind_ != Kind::Array && kind_ != Kind::Page) || !error_.empty()) {
        return;
    }
    const Size count = end_ - first_;
    if (count <= PAGE_ITEMS) {
        for (Size index = first_; index < end_; ++index) {
            // index can be the failure row, one past the last item, because end_ comes from
            // listedItems.
            FieldRecord item = arrayItem(*array_, index);
            auto node = std::make_unique<StructureNode>(this, std::move(item));
            node->endian_ = array_->owner->endian;
            add(std::move(node));
        }
        return;
    }
    // Pages of PAGE_ITEMS, of PAGE_ITEMS pages, ...: at most PAGE_ITEMS rows here.
    Size span = PAGE_ITEMS;
    // For 2,500,000 items, 2500 pages of 1000 are too many, so span grows to 1,000,000 and three
    // pages result, the last with 500,000 items. Opening that one runs this again and gives 500
    // pages of 1000.
    while (count / span > PAGE_ITEMS) {
        span *= PAGE_ITEMS;
    }
    for (Size first = first_; first < end_; first += span) {
        add(std::make_unique<StructureNode>(this, array_, first, std::min(end_, first + span)));
    }
}

std::optional<std::string> StructureNode::editType() const {
    if (kind_ != Kind::Scalar || attribute_ == nullptr || !error_.empty() || parent_ == nullptr) {
        return std::nullopt;
    }
    const TypeReference& type = attribute_->type;
    if (type.kind != TypeReference::Kind::Unsigned && type.kind != TypeReference::Kind::Signed &&
        type.kind != TypeReference::Kind::Float) {
        return std::nullopt;
    }
    // The row must cover exactly the bytes of the type; a width of 4 over a size of 3 gives no
    // name.
    if (size_ != static_cast<Size>(type.width)) {
        return std::nullopt;
    }
    // The type's own byte order wins over the structure's. A single byte needs none, so only wider
    // types are turned away without one.
    const Endian endian = type.endian != Endian::Unset ? type.endian : endian_;
    if (endian == Endian::Unset && type.width > 1) {
        return std::nullopt;
    }
    // Bytes made by a process step stand for other bytes of the buffer.
    const StructureNode* holder = parent_;
    // Array items have an array or page as parent, so climb to the nearest structure, whose stream
    // tells whether the bytes were made.
    while (holder != nullptr && holder->kind_ != Kind::Structure) {
        holder = holder->parent_;
    }
    if (holder == nullptr || holder->held_.structure->stream->made) {
        return std::nullopt;
    }
    return inspectorName(type.kind, type.width, endian == Endian::Big);
}

StructureTree::StructureTree(std::shared_ptr<const FormatDefinition> definition, const ByteSource& source)
    : definition_(std::move(definition)) {
    // Comes before the record, which takes its size from structure_->end.
    structure_ = readStructure(definition_, source);
    FieldRecord record;
    record.name = definition_->root->name;
    record.address = 0;
    record.size = structure_->end;
    record.value.kind = Value::Kind::Struct;
    record.value.structure = structure_;
    root_ = std::make_unique<StructureNode>(nullptr, std::move(record));
}

} // namespace tav
