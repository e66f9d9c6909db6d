#pragma once

#include <QWidget>

#include <memory>

class PoolChange;
class PoolErrCubit;
class PoolMarkerCubit;
class PoolRow;

// One row of the pools page with the two holders it lives with: the row's
// message (none at the start) and the marker it shows (skip at the start).
class PoolCubitProvider : public QWidget {
    Q_OBJECT
public:
    // Both slots must outlive the row (PoolRow: what each holds).
    PoolCubitProvider(const QString& title, int number, PoolChange& shown, PoolChange& kept,
                      QWidget* parent = nullptr);
    ~PoolCubitProvider() override;

    PoolErrCubit& errors() const { return *_errors; }
    PoolMarkerCubit& marker() const { return *_marker; }

private:
    std::unique_ptr<PoolErrCubit> _errors;
    std::unique_ptr<PoolMarkerCubit> _marker;
};
