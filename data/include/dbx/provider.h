#pragma once
// The provider between an SQL data set and a client data set.
#include <set>
#include <string>

#include "dbx/component.h"
#include "dbx/packet.h"

namespace dbx {

class TSQLDataSet;

enum class TProviderOption { poAllowCommandText };

class TDataSetProvider : public TComponent {
public:
    using TComponent::TComponent;
    TSQLDataSet* DataSet = nullptr;
    std::set<TProviderOption> Options;
    // Every row of the data set, with the command text when one is given.
    // Errors come back with trailing blanks, control characters and full stops removed.
    DataPacket GetRecords(const std::string& commandText);
};

} // namespace dbx
