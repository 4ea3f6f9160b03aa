// The label constructor.
#include "morla_library/foundations/content/label.hpp"

#include <optional>
#include <vector>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::label {

namespace {

using args::Args;
using cast::AcceptedTypes;
using diag::SourceResult;
using native::Context;
using native::Engine;

// Implements the label constructor: it takes one positional string, rejects leftover arguments,
// then rejects an empty name, and wraps the rest as a label value. Because finish runs before the
// emptiness test, a call with both faults reports the extra argument. The record below links this
// function to its parameter and return descriptions, and constructor_record hands that record out.
SourceResult<Value> construct_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Str name, args::expect_positional<args::StrCast>(args, "name"));
    MORLA_TRY(args.finish());
    if (name.empty()) {
        return morla_utils::err(
            diag::error_at_span_list(args.span, morla_utils::CompactStr("label name must not be empty")));
    }
    return Value::from_label(label_from_str(name.view()));
}

// Takes the accepted types from the same StrCast that construct_call uses, so the description and
// the actual cast agree.
std::vector<native::ParamInfo> construct_params() {
    return {
        native::param_positional("name", args::StrCast::input(),
                                 "The name of the label.\n\nUnlike the dedicated syntax, this constructor "
                                 "accepts any non-empty string, including names with special characters.",
                                 "Label::construct::name")};
}

AcceptedTypes returns_label() { return AcceptedTypes::of_type(ty::kLabelType); }

}  // namespace

const native::NativeFuncRecord kConstruct = {
    .call = &construct_call,
    .name = "label",
    .title = "Construct",
    .docs = "Creates a label from a string.",
    .source_path = "foundations/label",
    .qualified_name = "Label::construct",
    .params = &construct_params,
    .returns = &returns_label,
};

// Points to an object with static storage, so the pointer stays valid while the program runs and
// the caller must not free it.
const native::NativeFuncRecord* constructor_record() { return &kConstruct; }

}  // namespace morla_library::foundations::label
