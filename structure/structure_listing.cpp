/*
 * Writes one tab-separated line per node below the root, parents before children, and stops at the
 * first node with an error, returning its path and message; an empty result means the walk
 * finished.
 */
#include "structure/structure_listing.h"

#include <cstdio>
#include <vector>

namespace tav {

std::string listStructure(StructureTree& tree, Address base, std::ostream& out) {
    // Depth first without recursion: a definition may nest deeply.
    std::vector<std::pair<StructureNode*, std::size_t>> stack{{&tree.root(), 0}};
    // Two 64-bit hex numbers, two tabs and the end mark need at most 35 characters.
    char place[48];
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->childCount()) {
            stack.pop_back();
            continue;
        }
        StructureNode* child = node->child(next++);
        if (!child->error().empty()) {
            const std::string path = child->path();
            return (path.empty() ? child->name() : path) + ": " + child->error();
        }
        if (child->kind() != StructureNode::Kind::Page) {
            std::snprintf(place, sizeof place, "%llX\t%llX\t",
                          static_cast<unsigned long long>(base + child->address()),
                          static_cast<unsigned long long>(child->size()));
            out << place << child->path() << '\t' << child->value() << '\n';
        }
        if (child->isBranch() && !child->isAlias()) {
            // This may move the stack's storage, so node and next are not used after it.
            stack.emplace_back(child, 0);
        }
    }
    return "";
}

} // namespace tav
