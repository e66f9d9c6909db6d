#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "toolkit/bloc/cubit.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit_services/exceptions/error_text.h"

// A state holder whose whole state is one record of the store, under a text
// key equal to the holder's name. Every publication writes the record before
// any listener receives the state. Writes that fail go to the error handler;
// the state is never affected by them.
//
// Restoring (subclass constructors end with restore()): a record that converts
// becomes the state and is written once more; no record gives the initial
// state, which is written. A record that does not convert, or converts only in
// part, is left in the store as it is (not overwritten by a state built
// without it) until the next change.
template <typename State>
class PersistedCubit : public Cubit<State> {
public:
    const QString& storageKey() const { return _key; }

    // The record of a state.
    virtual nlohmann::ordered_json toJson(const State& state) const = 0;

protected:
    // A state read from a record. `complete` false: parts of the record were
    // skipped, so the record is not written back.
    struct Restored {
        std::optional<State> state;
        bool complete = true;
    };

    PersistedCubit(QString key, State initial, std::shared_ptr<KeyValueStore> store)
        : Cubit<State>(std::move(initial)), _key(std::move(key)), _store(std::move(store)) {}

    // The state of a record (an object); nullopt state: the record gives none
    // (the initial state is kept). Throws for a record it cannot convert.
    virtual Restored fromJson(const nlohmann::ordered_json& json) const = 0;

    void restore() {
        std::optional<nlohmann::ordered_json> record;
        if (_store) record = _store->get(_key);
        if (!record) {
            writeCurrent();
            return;
        }
        try {
            if (!record->is_object()) throw std::invalid_argument("the record is not a JSON object");
            Restored restored = fromJson(*record);
            if (restored.state) this->setInitialState(std::move(*restored.state));
            if (restored.complete) {
                writeCurrent();
            } else {
                std::fprintf(stderr, "%s: some stored entries could not be read; the stored record is kept\n",
                             qPrintable(_key));
            }
        } catch (...) {
            std::fprintf(stderr, "%s: the stored record could not be read and is kept: %s\n", qPrintable(_key),
                         qPrintable(errorText(std::current_exception())));
        }
    }

    // Writes the record of the current state (once more).
    void writeCurrent() { write(this->state()); }

    void onPublishing(const State& state) override { write(state); }

private:
    void write(const State& state) {
        if (!_store) return;
        nlohmann::ordered_json record;
        try {
            record = toJson(state);
        } catch (...) {
            this->addError(std::current_exception());
            return;
        }
        std::weak_ptr<void> alive = this->lifetime();
        _store->put(_key, std::move(record), [this, alive](std::exception_ptr error) {
            if (!alive.expired()) this->addError(error);
        });
    }

    QString _key;
    std::shared_ptr<KeyValueStore> _store;
};
