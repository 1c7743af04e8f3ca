#include "finder/serialnumber.h"

#include "app/appstate.h"
#include "app/conversionrules.h"
#include "modbus/modbuswire.h"
#include "registers/memorytable.h"
#include "registers/registermap.h"
#include "registers/renderregisters.h"

#include <vector>

namespace {

MemoryTable renderedReply(const std::uint8_t* reply)
{
    using namespace ConversionRules;
    // A workspace for the rendering only: the program's own state must not take
    // the decimal places of another meter's register 2 from a scan.
    AppState workspace;
    buildRegisterMap(workspace);
    std::vector<std::string> items;
    items.reserve(std::size_t(ModbusWire::ReplyLength));
    for (int k = 0; k < ModbusWire::ReplyLength; ++k)
        items.push_back(intToText(reply[k]));
    MemoryTable table;
    renderRegisters(items, workspace, table);
    return table;
}

} // namespace

std::string serialNumberText(const std::uint8_t* reply)
{
    const MemoryTable table = renderedReply(reply);
    return ConversionRules::joinText(table.getCellText(38, 1), " ", table.getCellText(39, 1), " ",
                                     table.getCellText(40, 1));
}

std::string englishSerialNumberText(const std::uint8_t* reply)
{
    return englishSerialText(renderedReply(reply));
}
