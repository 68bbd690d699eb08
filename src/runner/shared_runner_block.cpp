#include "runner/shared_runner_block.h"

namespace {
SharedRunnerBlock s_block;
bool s_isNew = true;
}  // namespace

SharedRunnerBlock& SharedRunnerBlock_Get() { return s_block; }

bool SharedRunnerBlock_IsNew() { return s_isNew; }

void SharedRunnerBlock_SetNew(bool isNew) { s_isNew = isNew; }

void SharedRunnerBlock_Reset()
{
    s_block = SharedRunnerBlock{};
    s_isNew = true;
}
