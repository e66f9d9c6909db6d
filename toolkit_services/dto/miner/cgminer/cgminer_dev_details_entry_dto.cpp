/*
 * Reads and writes one device record of a devdetails answer through CgminerJsonReader, so every
 * key except "Device Path" must be present with its exact JSON type. The constructor derives
 * detectedType from the driver text, so every way of building an entry, fromJson included,
 * classifies it the same way. toJson writes only the raw fields and leaves detectedType out; it is
 * recomputed when the JSON is read back.
 */
#include "toolkit_services/dto/miner/cgminer/cgminer_dev_details_entry_dto.h"

#include "toolkit_services/dto/miner/cgminer/cgminer_json_reader.h"

namespace {

// Matching is a case-insensitive substring search, and "bitmicro" is tested first. A driver text
// containing both words, such as "AvalonBitmicro", therefore gives whatsMiner.
MinerTypeEnum typeFromDriver(const QString& driver) {
    const QString lower = driver.toLower();
    if (lower.contains(QStringLiteral("bitmicro"))) return MinerTypeEnum::whatsMiner;
    if (lower.contains(QStringLiteral("avalon"))) return MinerTypeEnum::avalon;
    return MinerTypeEnum::unknown;
}

}  // namespace

CgminerDevDetailsEntryDto::CgminerDevDetailsEntryDto(int64_t devdetails, QString name, int64_t id, QString driver,
                                                     QString kernel, QString model, std::optional<QString> devicePath)
    : devdetails(devdetails),
      name(std::move(name)),
      id(id),
      driver(std::move(driver)),
      kernel(std::move(kernel)),
      model(std::move(model)),
      devicePath(std::move(devicePath)),
      detectedType(typeFromDriver(this->driver)) {}

CgminerDevDetailsEntryDto CgminerDevDetailsEntryDto::fromJson(const nlohmann::ordered_json& json) {
    using R = CgminerJsonReader;
    // Checked up front so a non-object entry fails with the "DEVDETAILS entry" message rather than
    // the reader's generic one.
    R::object(json, "DEVDETAILS entry");
    const int64_t devdetails = R::requireInt(json, "DEVDETAILS");
    QString name = R::requireString(json, "Name");
    const int64_t id = R::requireInt(json, "ID");
    QString driver = R::requireString(json, "Driver");
    QString kernel = R::requireString(json, "Kernel");
    QString model = R::requireString(json, "Model");
    return CgminerDevDetailsEntryDto(devdetails, std::move(name), id, std::move(driver), std::move(kernel),
                                     std::move(model), R::optionalString(json, "Device Path"));
}

nlohmann::ordered_json CgminerDevDetailsEntryDto::toJson() const {
    using R = CgminerJsonReader;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["DEVDETAILS"] = devdetails;
    json["Name"] = R::toStd(name);
    json["ID"] = id;
    json["Driver"] = R::toStd(driver);
    json["Kernel"] = R::toStd(kernel);
    json["Model"] = R::toStd(model);
    json["Device Path"] = devicePath ? nlohmann::ordered_json(R::toStd(*devicePath)) : nlohmann::ordered_json(nullptr);
    return json;
}
