#pragma once
// Every family of the window's non-visual components at once: one connection,
// the read-only chains query/table -> provider -> client data set -> data
// source, and the data module that owns them. Only for code that drives the
// whole chain; everything else includes the families it uses, so that a
// change to one family rebuilds only its users.
#include "dbx/component.h"
#include "dbx/connection.h"
#include "dbx/datamodule.h"
#include "dbx/datasets.h"
#include "dbx/packet.h"
#include "dbx/provider.h"
