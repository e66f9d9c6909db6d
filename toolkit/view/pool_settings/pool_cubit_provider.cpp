/*
 * Builds one pools-page row along with the error and marker holders this widget owns, and hands
 * the row references to both. The row is the only child of a margin-free layout.
 */
#include "toolkit/view/pool_settings/pool_cubit_provider.h"

#include <QVBoxLayout>

#include "toolkit/view/pool_settings/pool_err_cubit.h"
#include "toolkit/view/pool_settings/pool_marker_cubit.h"
#include "toolkit/view/pool_settings/pool_row.h"

PoolCubitProvider::PoolCubitProvider(const QString& title, int number, PoolChange& shown, PoolChange& kept,
                                     QWidget* parent)
    : QWidget(parent), _errors(std::make_unique<PoolErrCubit>()), _marker(std::make_unique<PoolMarkerCubit>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PoolRow(title, number, shown, kept, *_errors, *_marker, this));
}

// Defined here, where both holder types are complete, as unique_ptr needs for their deletion.
PoolCubitProvider::~PoolCubitProvider() = default;
