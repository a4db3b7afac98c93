#pragma once
// The structure tree as a Qt item model: name, offset, size and value
// columns over the nodes of a StructureTree, whose children are read only
// when a branch is opened. A scalar of a number type takes a typed value;
// the model reports it and the command logic writes it.

#include "structure/structure_tree.h"

#include <QAbstractItemModel>

namespace tav {

class StructureModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int NAME_COLUMN = 0;
    static constexpr int OFFSET_COLUMN = 1;
    static constexpr int SIZE_COLUMN = 2;
    static constexpr int VALUE_COLUMN = 3;
    static constexpr int COLUMN_COUNT = 4;

    explicit StructureModel(QObject* parent) : QAbstractItemModel(parent) {}

    // Shows tree (null: nothing) with offsets from base; the model does not own it.
    void showTree(StructureTree* tree, Address base);

    [[nodiscard]] static StructureNode* nodeOf(const QModelIndex& index) {
        return static_cast<StructureNode*>(index.internalPointer());
    }

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // A value typed into node's value cell.
    void valueEdited(StructureNode* node, const QString& text);

private:
    [[nodiscard]] StructureNode* parentNodeOf(const QModelIndex& index) const;

    StructureTree* tree_ = nullptr;
    Address base_ = 0;
};

} // namespace tav
