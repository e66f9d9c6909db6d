#pragma once

#include <vector>

#include "toolkit_services/models/tasks/base/miners_task/miners_task.h"

// A miners task whose overall result is nothing; IR is the iteration result
// (void by default).
template <typename IR = void>
class VoidResultMinersTask : public MinersTask<void, IR> {
public:
    using MinersTask<void, IR>::MinersTask;

    void createResultFromIterations(std::vector<TaskStored<IR>>) override {}
};
