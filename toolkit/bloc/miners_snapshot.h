#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit/bloc/orderable_miner.h"

class Miner;

// The plain copies of one miners list, one OrderableMiner per miner in list
// order, made on the miners' thread when the list is handed over. Never
// changed afterwards: background jobs read it side by side.
class MinersSnapshot {
public:
    explicit MinersSnapshot(const std::vector<std::shared_ptr<Miner>>& miners);
    MinersSnapshot(const MinersSnapshot&) = delete;
    MinersSnapshot& operator=(const MinersSnapshot&) = delete;
    ~MinersSnapshot();

    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    const OrderableMiner& at(std::size_t position) const { return _copies[position]; }

    // The position of the copy of the miner with an address; -1 when none.
    // Any thread (the index is built once, on first use).
    int positionOf(const QString& ip) const;

    // For each copy of this list, the fields whose shown values differ from
    // the copy of the same miner in `before`: those whose readings differ
    // (OrderableMiner::fieldsDifferingFrom), every field when the count of
    // failed refreshes (the text colour) differs or `before` lacks the miner.
    std::vector<std::uint32_t> fieldsChangedSince(const MinersSnapshot& before) const;

private:
    // One block for the whole list (a copy cannot move, so no vector).
    OrderableMiner* _copies = nullptr;
    std::size_t _size = 0;
    mutable std::once_flag _indexed;
    mutable QHash<QString, int> _positions;
};
