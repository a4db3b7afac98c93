/*
 * Presents a tree of nodes to Qt's views without copying it: each index carries a pointer to its
 * node, and every answer is taken from that node when asked. The root node itself has no index;
 * the invalid index stands for it, which parentNodeOf and parent translate in opposite directions.
 * showTree swaps the tree inside a model reset, and the tree must outlive its stay here. An edit
 * is only announced through valueEdited, never written to the node.
 */
#include "window/qt/structure_model.h"

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QGuiApplication>

namespace tav {

namespace {

// Tints by depth, so the fields of one structure stand out from those
// inside them; they repeat past the last.
constexpr QRgb DEPTH_TINTS[] = {0xFFFFFF, 0xEAF2FB, 0xEAF7EA, 0xFBF3E4, 0xF3EAF8, 0xE8F6F5};

// Upper-case hex without prefix or padding: 255 gives "FF".
QString hexText(std::uint64_t value) {
    return QString::number(value, 16).toUpper();
}

} // namespace

// The reset tells the views to drop their indexes, whose node pointers belong to the old tree.
void StructureModel::showTree(StructureTree* tree, Address base) {
    beginResetModel();
    tree_ = tree;
    base_ = base;
    endResetModel();
}

// Null only when no tree is shown; index and rowCount then report nothing.
StructureNode* StructureModel::parentNodeOf(const QModelIndex& index) const {
    if (tree_ == nullptr) {
        return nullptr;
    }
    return index.isValid() ? nodeOf(index) : &tree_->root();
}

QModelIndex StructureModel::index(int row, int column, const QModelIndex& parent) const {
    StructureNode* node = parentNodeOf(parent);
    // The sign of row is tested before the cast, since -1 as size_t would be a huge number.
    if (node == nullptr || row < 0 || column < 0 || column >= COLUMN_COUNT ||
        static_cast<std::size_t>(row) >= node->childCount()) {
        return {};
    }
    return createIndex(row, column, node->child(static_cast<std::size_t>(row)));
}

QModelIndex StructureModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    StructureNode* above = nodeOf(child)->parent();
    // A top-level node's parent is the root, which views know only as the invalid index.
    if (above == nullptr || above == &tree_->root()) {
        return {};
    }
    // Column 0, because only cells of the first column have children here; rowCount and
    // hasChildren keep to the same rule.
    return createIndex(static_cast<int>(above->indexInParent()), 0, above);
}

int StructureModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    // Asks the node for its child count, which hasChildren avoids so that drawing the expand marks
    // reads nothing.
    StructureNode* node = parentNodeOf(parent);
    return node == nullptr ? 0 : static_cast<int>(node->childCount());
}

int StructureModel::columnCount(const QModelIndex&) const {
    return COLUMN_COUNT;
}

// Says whether a branch has children without reading it: every structure,
// array and page may have some until it is opened.
bool StructureModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        // A shown tree claims children even if its root turns out empty; rowCount gives the true
        // number.
        return tree_ != nullptr;
    }
    return parent.column() == 0 && nodeOf(parent)->isBranch();
}

QVariant StructureModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const StructureNode& node = *nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NAME_COLUMN:
            return QString::fromStdString(node.name());
        case OFFSET_COLUMN:
            // Node addresses count from the tree's start: base 0x1000 and address 0x2C show as
            // "102C".
            return hexText(base_ + node.address());
        case SIZE_COLUMN:
            return hexText(node.size());
        default:
            // An error takes the place of the value, for arrays too, and is repeated in the
            // tooltip.
            if (!node.error().empty()) {
                return QString::fromStdString(node.error());
            }
            if (node.kind() == StructureNode::Kind::Array) {
                return QStringLiteral("%1 items").arg(node.itemCount());
            }
            // The cast to unsigned char is needed because isdigit is undefined for negative char
            // values.
            if (role == Qt::EditRole && !node.value().empty() &&
                std::isdigit(static_cast<unsigned char>(node.value()[0])) == 0 && node.value()[0] != '-') {
                // An enum's name: its number is what is typed.
                const auto open = node.value().rfind(" (");
                // For "Red (3)" open is 3: the text starts at 5, past the space and the bracket,
                // and is 7 - 3 - 3 = 1 long, which gives "3".
                return QString::fromStdString(node.value().substr(open + 2, node.value().size() - open - 3));
            }
            if (role == Qt::EditRole) {
                // Drops a note in brackets, so "65 (0x41)" is edited as "65". Without one, find
                // returns npos and substr keeps the whole text.
                return QString::fromStdString(node.value().substr(0, node.value().find(" (")));
            }
            return QString::fromStdString(node.value());
        }
    case Qt::ToolTipRole:
        if (!node.error().empty()) {
            return QString::fromStdString(node.error());
        }
        return node.doc().empty() ? QVariant() : QString::fromStdString(node.doc());
    case Qt::ForegroundRole:
        if (!node.error().empty()) {
            return QBrush(QColor(0xB0, 0x00, 0x20));
        }
        return {};
    case Qt::BackgroundRole: {
        // Clamped because a negative depth would become a huge index in the cast. With six tints,
        // depth 7 takes 7 % 6 = 1, the same as depth 1.
        const int depth = std::max(0, node.depth());
        return QBrush(QColor(DEPTH_TINTS[static_cast<std::size_t>(depth) % std::size(DEPTH_TINTS)]));
    }
    default:
        return {};
    }
}

QVariant StructureModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case NAME_COLUMN:
        return QStringLiteral("Field");
    case OFFSET_COLUMN:
        return QStringLiteral("Offset");
    case SIZE_COLUMN:
        return QStringLiteral("Size");
    default:
        return QStringLiteral("Value");
    }
}

Qt::ItemFlags StructureModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Must agree with the check in setData, which refuses what is not editable here.
    if (index.column() == VALUE_COLUMN && nodeOf(index)->editType()) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool StructureModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // An invalid index has column -1 and is turned away before nodeOf could hand back null to be
    // dereferenced.
    if (role != Qt::EditRole || index.column() != VALUE_COLUMN || !nodeOf(index)->editType()) {
        return false;
    }
    // True means only that the text was passed on; whether it fits the field's type is not checked
    // here.
    emit valueEdited(nodeOf(index), value.toString());
    return true;
}

} // namespace tav
