// SPDX-License-Identifier: MIT
// The bridge's pure parts: the broker's address, the entities made from the
// tables, what a payload runs, and the states a report or a change gives.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bridge/broker_url.h"
#include "bridge/entities.h"
#include "edid/catalogue.h"
#include "settings/argument_names.h"
#include "toolkit/operations.h"

namespace brixel::test {
namespace {

using bridge::Component;
using nlohmann::json;

// ---- The broker's address -------------------------------------------------------------

struct UrlCase {
    const char* url;
    bool tls;
    const char* host;
    int port;
    const char* user;
};

const UrlCase goodUrls[] = {
    {"mqtt://localhost", false, "localhost", 1883, ""},
    {"mqtt://broker.lan:1884/", false, "broker.lan", 1884, ""},
    {"mqtts://ha@broker.lan", true, "broker.lan", 8883, "ha"},
    {"mqtt://me%40home@10.0.0.2:1", false, "10.0.0.2", 1, "me@home"},
    {"mqtt://[::1]:18830", false, "::1", 18830, ""},
};

TEST(BrokerUrl, TakesTheAddressesPeopleWrite) {
    for (const auto& c : goodUrls) {
        SCOPED_TRACE(c.url);
        std::string error;
        const auto address = bridge::parseBrokerUrl(c.url, error);
        ASSERT_TRUE(address) << error;
        EXPECT_EQ(address->tls, c.tls);
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->user, c.user);
    }
    std::string error;
    EXPECT_EQ(bridge::brokerText(*bridge::parseBrokerUrl("mqtts://ha@[::1]", error)), "mqtts://ha@[::1]:8883");
}

TEST(BrokerUrl, RefusesWhatIsNoBrokerAddressSayingWhy) {
    const std::pair<const char*, const char*> refused[] = {
        {"tcp://host", "is not mqtt://[USER@]HOST[:PORT] or mqtts://[USER@]HOST[:PORT]"},
        {"mqtt://ha:secret@host",
         "holds a password: give it with --mqtt-password-file or BRIXEL_MQTT_PASSWORD instead"},
        {"mqtt://host/topic", "has a path: the broker takes none"},
        {"mqtt://", "has no host"},
        {"mqtt://@host", "has no user name before '@'"},
        {"mqtt://host:0", "has a port that is not a number 1-65535"},
        {"mqtt://host:65536", "has a port that is not a number 1-65535"},
        {"mqtt://host:", "has a ':' and no port after it"},
        {"mqtt://ho st", "has a host name with ' ' in it"},
        {"mqtt://[::1", "opens an IPv6 address with '[' and never closes it"},
        {"mqtt://me%4@host", "has no user name before '@'"},
    };
    for (const auto& [url, why] : refused) {
        std::string error;
        EXPECT_FALSE(bridge::parseBrokerUrl(url, error)) << url;
        EXPECT_EQ(error, "the broker's address '" + std::string(url) + "' " + why);
    }
}

// ---- The entities ---------------------------------------------------------------------

std::vector<std::string> optionsOf(std::string_view objectId) {
    const auto* entity = bridge::findEntity(objectId);
    return entity ? entity->options : std::vector<std::string>{};
}

TEST(Entities, EverySettingWithNamedValuesIsASelectOfThoseNames) {
    std::size_t selects = 0;
    for (const auto& op : toolkit::operations()) {
        if (!op.setting || namesFor(op.setting->argument).empty()) continue;
        std::string objectId(op.name);
        std::replace(objectId.begin(), objectId.end(), '-', '_');
        const auto* entity = bridge::findEntity(objectId);
        ASSERT_NE(entity, nullptr) << op.name;
        EXPECT_EQ(entity->operation, op.name);
        if (op.setting->argument == ArgumentKind::factoryReset) {
            EXPECT_EQ(entity->component, Component::button);
            continue;
        }
        ++selects;
        EXPECT_EQ(entity->component, Component::select) << op.name;
        std::vector<std::string> names;
        for (const auto& value : namesFor(op.setting->argument)) names.emplace_back(value.name);
        EXPECT_EQ(entity->options, names) << op.name;
    }
    EXPECT_GE(selects, 20u);
    EXPECT_EQ(optionsOf("port"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(optionsOf("builtin_edid").size(), edid::catalogue.size());
    EXPECT_EQ(optionsOf("builtin_edid").front(), edid::catalogue.front().name);
}

TEST(Entities, EachHasItsOwnIdTopicsAndTheOneDevice) {
    bridge::Identity identity{"brixel_test", "Brixel", "", "9.9.9", "ha"};
    std::set<std::string> ids;
    std::set<std::string> topics;
    for (const auto& entity : bridge::entities()) {
        SCOPED_TRACE(entity.objectId);
        EXPECT_TRUE(ids.insert(entity.objectId).second);
        EXPECT_TRUE(topics.insert(bridge::discoveryTopic(identity, entity)).second);
        const json doc = bridge::discoveryDocument(identity, entity);
        EXPECT_EQ(doc["unique_id"], "brixel_test_" + entity.objectId);
        EXPECT_EQ(doc["device"], json::parse(R"({"identifiers":["brixel_test"],"name":"Brixel","model":"Brixel"})"));
        EXPECT_EQ(doc["availability"][0]["topic"], "brixel/brixel_test/bridge");
        EXPECT_EQ(doc["availability"][1]["topic"], "brixel/brixel_test/device");
        const bool commands = entity.component == Component::select || entity.component == Component::button;
        EXPECT_EQ(doc.contains("command_topic"), commands);
        EXPECT_EQ(doc.contains("state_topic"), entity.component != Component::button);
    }
    const auto& port = *bridge::findEntity("port");
    EXPECT_EQ(bridge::discoveryTopic(identity, port), "ha/select/brixel_test/port/config");
    EXPECT_EQ(bridge::commandTopic(identity, port), "brixel/brixel_test/port/set");
    identity.firmware = "1.5";
    EXPECT_EQ(bridge::discoveryDocument(identity, port)["device"]["sw_version"], "1.5");
    const auto button = bridge::discoveryDocument(identity, *bridge::findEntity("factory_reset"));
    EXPECT_EQ(button["entity_category"], "config");
    EXPECT_EQ(button["enabled_by_default"], false);
}

TEST(Entities, AnIdIsMadeOfTheHostAndTheDevicePath) {
    EXPECT_EQ(bridge::identityId("vm", ""), "brixel_vm");
    EXPECT_EQ(bridge::identityId("Living-Room.local", "1-1.2"), "brixel_living_room_local_1_1_2");
    EXPECT_EQ(bridge::identityId("", "sim:1"), "brixel_host_sim_1");
    EXPECT_EQ(bridge::identityId("--", ""), "brixel");
}

// ---- Commands -------------------------------------------------------------------------

struct CommandCase {
    const char* objectId;
    std::string payload;
    const char* operation;
    json inputs;
    const char* refusal;
};

TEST(Commands, APayloadRunsItsOperationOrIsRefused) {
    const CommandCase cases[] = {
        {"port", "2", "port", {{"value", "2"}}, ""},
        {"deep_color", "same", "deep-color", {{"value", "same"}}, ""},
        {"builtin_edid", "2160p60-hdr-multi", "edid install", {{"entry", "2160p60-hdr-multi"}}, ""},
        {"factory_reset", "PRESS", "factory-reset", {{"value", "settings"}}, ""},
        {"port", "7", "port", json::object(), "'7' is not one of its 4 options"},
        {"port", "", "port", json::object(), "'' is not one of its 4 options"},
        {"port", " 2", "port", json::object(), "' 2' is not one of its 4 options"},
        {"logo_led", std::string("on\0", 3), "logo-led", json::object(), "'on?' is not one of its 2 options"},
        {"factory_reset", "press", "factory-reset", json::object(), "'press' is not PRESS"},
        {"input_format", "x", "", json::object(), "Input format takes no commands"},
        {"port", std::string(300, 'x'), "port", json::object(),
         "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is not one of its 4 options"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.objectId) + " " + bridge::shownPayload(c.payload));
        const auto command = bridge::commandFor(*bridge::findEntity(c.objectId), c.payload);
        EXPECT_EQ(command.operation, c.operation);
        EXPECT_EQ(command.inputs, c.inputs);
        EXPECT_EQ(command.refusal, c.refusal);
    }
}

// ---- States ---------------------------------------------------------------------------

std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3)
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

const std::string aviFrame = "82:02:0d:52:70:e8:64:61:00:00:00:00:00:00:00:00:00";
const std::string hdr10Frame =
    "87:01:1a:91:02:00:34:21:aa:9b:96:19:fc:08:48:8a:08:39:13:3d:42:40:e8:03:32:00:e8:03:90:01";
const std::string hlgFrame =
    "87:01:1a:5b:03:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00";

json statusResult(bool report, const std::string& hdrFrame) {
    json fields = {
        {"input", {{"value", "3840x2160p60"}}},
        {"inPixelClock", {{"value", "594000"}, {"pixelClockKhz", 594000}}},
        {"sourceName", {{"value", "Player"}}},
        {"displayName", {{"value", ""}}},
        {"aviIfHex", {{"value", aviFrame}, {"bytes", hex(aviFrame)}}},
    };
    if (!hdrFrame.empty()) fields["hdrIfHex"] = {{"value", hdrFrame}, {"bytes", hex(hdrFrame)}};
    return {{"report", report}, {"fields", fields}};
}

struct StateCase {
    const char* what;
    json result;
    std::map<std::string, std::string> expected;  // a few of the states
};

TEST(States, AReportGivesEverySensorItsState) {
    const StateCase cases[] = {
        {"HDR10",
         statusResult(true, hdr10Frame),
         {{"input_format", "3840x2160p60"},
          {"input_pixel_clock", "594000"},
          {"source_name", "Player"},
          {"display_name", "None"},
          {"output_format", "None"},
          {"hdr_format", "HDR10"},
          {"max_cll", "1000"},
          {"max_fall", "400"},
          {"mastering_max_luminance", "1000"},
          {"mastering_min_luminance", "0.005"},
          {"signal", "ON"},
          {"hdr", "ON"}}},
        {"HLG without luminances",
         statusResult(true, hlgFrame),
         {{"hdr_format", "HLG"}, {"max_cll", "None"}, {"mastering_min_luminance", "0"}, {"hdr", "ON"}}},
        {"SDR",
         statusResult(true, ""),
         {{"hdr_format", "SDR"}, {"max_cll", "None"}, {"mastering_max_luminance", "None"}, {"hdr", "OFF"}}},
        {"no signal",
         statusResult(false, hdr10Frame),
         {{"input_format", "None"}, {"hdr_format", "None"}, {"max_cll", "None"}, {"signal", "OFF"}, {"hdr", "OFF"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto states = bridge::reportStates(c.result);
        for (const auto& [objectId, payload] : c.expected) EXPECT_EQ(states.at(objectId), payload) << objectId;
        for (const auto& entity : bridge::entities()) {
            const bool stated = entity.component == Component::sensor || entity.component == Component::binarySensor;
            EXPECT_EQ(states.contains(entity.objectId), stated) << entity.objectId;
        }
    }
    EXPECT_TRUE(bridge::reportStates({{"report", false}, {"fields", nullptr}}).empty());
}

toolkit::ResultDocument changeDoc(std::string command, bool confirmed, json result) {
    toolkit::ResultDocument doc;
    doc.command = std::move(command);
    doc.confirmed = confirmed;
    doc.result = std::move(result);
    return doc;
}

using States = std::vector<std::pair<std::string, std::string>>;

TEST(States, AConfirmedChangeGivesItsSelectTheValueSent) {
    EXPECT_EQ(bridge::changedStates(changeDoc("port", true, {{"code", 0}, {"value", 2}, {"name", "2"}})),
              (States{{"port", "2"}}));
    EXPECT_EQ(bridge::changedStates(changeDoc("logo-led", true, {{"code", 22}, {"value", 1}, {"name", "on"}})),
              (States{{"logo_led", "on"}}));
    // The raw setting write names the same select.
    EXPECT_EQ(bridge::changedStates(changeDoc("set", true, {{"code", 0}, {"value", 3}})), (States{{"port", "3"}}));
    EXPECT_EQ(bridge::changedStates(changeDoc("set", true, {{"code", 0}, {"value", 9}})), (States{{"port", "None"}}));
    EXPECT_EQ(bridge::changedStates(changeDoc("edid install", true, {{"value", 2}, {"name", "2160p60-hdr-multi"}})),
              (States{{"builtin_edid", "2160p60-hdr-multi"}}));
    EXPECT_TRUE(bridge::changedStates(changeDoc("port", false, {{"code", 0}, {"value", 2}})).empty());
    EXPECT_TRUE(bridge::changedStates(changeDoc("reset", true, {{"code", 55}, {"value", 1}})).empty());
    EXPECT_TRUE(bridge::changedStates(changeDoc("matrix reset", true, json::object())).empty());
    // Every setting is unknown after a factory reset; the EDID stays.
    const auto reset = bridge::changedStates(changeDoc("factory-reset", true, {{"code", 25}, {"value", 0}}));
    EXPECT_GE(reset.size(), 20u);
    for (const auto& [objectId, payload] : reset) {
        EXPECT_EQ(payload, "None");
        EXPECT_NE(objectId, "builtin_edid");
        EXPECT_EQ(bridge::findEntity(objectId)->component, Component::select);
    }
}

}  // namespace
}  // namespace brixel::test
