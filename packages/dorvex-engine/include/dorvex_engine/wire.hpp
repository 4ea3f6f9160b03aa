#pragma once
// The engine's views on the wire: their compact JSON, their type
// descriptions and the readers of the answers the front end sends.
//
// Each type has, in its own namespace (found by argument-dependent lookup):
// `write_json(json::Writer&, const T&)`, `describe_type(describe::TypeTag<T>,
// describe::TypeCollection&)`, and for what the front end sends,
// `read_json(const json::Value&, T&)`. Call them through the writer
// (`w.write(info)`, `w.field("info", optional_info)`, dorvex_core/json/
// writer.hpp), the collection (`c.reference<JobInfo>()`, describe.hpp) and
// `json::read<T>(value)` (json/reader.hpp); enums with variant names are
// written and read by the core's own templates.
#include <string>

#include "dorvex_core/variants.hpp"
#include "dorvex_core/wire_fwd.hpp"
#include "dorvex_engine/batch.hpp"
#include "dorvex_engine/info.hpp"
#include "dorvex_engine/intake/scan.hpp"
#include "dorvex_engine/save/flow.hpp"
#include "dorvex_engine/settings.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_engine::settings::store {
struct SettingsView;
}  // namespace dorvex_engine::settings::store

namespace dorvex_core {
DORVEX_VARIANT_NAMES(dorvex_engine::save::flow::DecisionKind, "Collision", "Unwritable", "InUse")
DORVEX_VARIANT_NAMES(dorvex_engine::save::flow::SaveDecision, "KeepBoth", "Replace")
DORVEX_VARIANT_NAMES(dorvex_engine::batch::BatchChoice, "Skip", "KeepBoth", "Replace")
}  // namespace dorvex_core

namespace dorvex_engine::wire {
using dorvex_core::describe::NamedType;
using dorvex_core::describe::TypeCollection;
using dorvex_core::describe::TypeTag;
using dorvex_core::json::Writer;
using Value = nlohmann::json;
}  // namespace dorvex_engine::wire

namespace dorvex_engine::ids {
void write_json(wire::Writer& w, JobId id);
void write_json(wire::Writer& w, FileId id);
void write_json(wire::Writer& w, Rev rev);
void read_json(const wire::Value& v, JobId& out);
void read_json(const wire::Value& v, FileId& out);
wire::NamedType describe_type(wire::TypeTag<JobId>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<FileId>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<Rev>, wire::TypeCollection& c);
}  // namespace dorvex_engine::ids

namespace dorvex_engine::files {
void write_json(wire::Writer& w, const FileView& file);
void write_json(wire::Writer& w, const FileOutcome& outcome);
void write_json(wire::Writer& w, const FileResult& result);
void write_json(wire::Writer& w, const BatchSummary& summary);
wire::NamedType describe_type(wire::TypeTag<FileView>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<FileStatus>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<JobMode>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<FileOutcome>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<FileResult>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<BatchSummary>, wire::TypeCollection& c);
}  // namespace dorvex_engine::files

namespace dorvex_engine::info {
void write_json(wire::Writer& w, const JobInfo& info);
// The info's JSON for keeping, with `target` the path whose existence
// `output.exists` shows.
InfoJson info_json(const JobInfo& info, std::optional<std::string> target);
wire::NamedType describe_type(wire::TypeTag<JobInfo>, wire::TypeCollection& c);
}  // namespace dorvex_engine::info

namespace dorvex_engine::readable {
void write_json(wire::Writer& w, const OptionsSet& set);
void write_json(wire::Writer& w, const DataFacts& facts);
wire::NamedType describe_type(wire::TypeTag<OptionsSet>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<DataFacts>, wire::TypeCollection& c);
}  // namespace dorvex_engine::readable

namespace dorvex_engine::paste {
void write_json(wire::Writer& w, const PasteResult& result);
void write_json(wire::Writer& w, const PasteInfo& info);
void write_json(wire::Writer& w, const TextUpdate& update);
wire::NamedType describe_type(wire::TypeTag<PasteResult>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<PasteInfo>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<TextUpdate>, wire::TypeCollection& c);
}  // namespace dorvex_engine::paste

namespace dorvex_engine::folder {
void write_json(wire::Writer& w, const ScanView& scan);
wire::NamedType describe_type(wire::TypeTag<ScanView>, wire::TypeCollection& c);
}  // namespace dorvex_engine::folder

namespace dorvex_engine::intake::scan {
void write_json(wire::Writer& w, const IntakeProgress& progress);
wire::NamedType describe_type(wire::TypeTag<IntakeProgress>, wire::TypeCollection& c);
}  // namespace dorvex_engine::intake::scan

namespace dorvex_engine::events {
void write_json(wire::Writer& w, const RenderedEvent& event);
void write_json(wire::Writer& w, const RenderFailedEvent& event);
void write_json(wire::Writer& w, const ErrorView& error);
void write_json(wire::Writer& w, const ErrorText& text);
void write_json(wire::Writer& w, const SaveProgressEvent& event);
wire::NamedType describe_type(wire::TypeTag<RenderedEvent>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<RenderFailedEvent>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<ErrorView>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<ErrorText>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<SaveProgressEvent>, wire::TypeCollection& c);
}  // namespace dorvex_engine::events

namespace dorvex_engine::convert {
void write_json(wire::Writer& w, const PageInfo& page);
void write_json(wire::Writer& w, const ImagesReduced& images);
wire::NamedType describe_type(wire::TypeTag<PageInfo>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<ImagesReduced>, wire::TypeCollection& c);
}  // namespace dorvex_engine::convert

namespace dorvex_engine::source {
void write_json(wire::Writer& w, const SourceFacts& facts);
wire::NamedType describe_type(wire::TypeTag<SourceFacts>, wire::TypeCollection& c);
}  // namespace dorvex_engine::source

namespace dorvex_engine::error_standard {
void write_json(wire::Writer& w, const StandardSwitches& switches);
wire::NamedType describe_type(wire::TypeTag<StandardSwitches>, wire::TypeCollection& c);
}  // namespace dorvex_engine::error_standard

namespace dorvex_engine::output {
void write_json(wire::Writer& w, const OutputView& view);
// The same; `exists_at`, when given, learns where the value of `exists`
// starts in the writer's text.
void write_json(wire::Writer& w, const OutputView& view, std::size_t* exists_at);
void write_json(wire::Writer& w, const SeparateView& view);
wire::NamedType describe_type(wire::TypeTag<OutputView>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<SeparateView>, wire::TypeCollection& c);
}  // namespace dorvex_engine::output

namespace dorvex_engine::large {
void write_json(wire::Writer& w, const LargeQuestion& question);
wire::NamedType describe_type(wire::TypeTag<LargeQuestion>, wire::TypeCollection& c);
}  // namespace dorvex_engine::large

namespace dorvex_engine::save::flow {
// A save step's outcome, tagged under "status".
void write_json(wire::Writer& w, const SaveOutcome& outcome);
void write_json(wire::Writer& w, const BatchAsk& ask);
wire::NamedType describe_type(wire::TypeTag<SaveOutcome>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<DecisionKind>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<BatchAsk>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<SaveDecision>, wire::TypeCollection& c);
}  // namespace dorvex_engine::save::flow

namespace dorvex_engine::batch {
// The answer of job_save_answer: both members required, others ignored.
void read_json(const wire::Value& v, BatchAnswer& out);
wire::NamedType describe_type(wire::TypeTag<BatchChoice>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<BatchAnswer>, wire::TypeCollection& c);
}  // namespace dorvex_engine::batch

namespace dorvex_engine::settings {
// Settings cross only through these: a paste folder that is not valid
// UTF-8 can't be written, and the command answering fails with the message.
morla_utils::Result<void, std::string> write_settings(wire::Writer& w, const Settings& settings);
morla_utils::Result<void, std::string> write_settings_view(wire::Writer& w, const store::SettingsView& view);
// The argument of settings_set: missing members take their defaults, a
// member Settings doesn't have is ignored.
void read_json(const wire::Value& v, Settings& out);
wire::NamedType describe_type(wire::TypeTag<Settings>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<SettingsNotice>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<AfterSave>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<RightClick>, wire::TypeCollection& c);
wire::NamedType describe_type(wire::TypeTag<UiLanguage>, wire::TypeCollection& c);
}  // namespace dorvex_engine::settings

namespace dorvex_engine::settings::store {
wire::NamedType describe_type(wire::TypeTag<SettingsView>, wire::TypeCollection& c);
}  // namespace dorvex_engine::settings::store
