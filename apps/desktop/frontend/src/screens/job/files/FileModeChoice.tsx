import type { JobMode } from "../../../bindings";
import { jobActions } from "../../../controllers";
import { t } from "../../../i18n/messages";
import { SegmentedChoice } from "../../../kit";

type Choice = Extract<JobMode, "Separate" | "Merge">;

/** One PDF per file or one combined PDF; pending option edits go out first. */
export function FileModeChoice({ mode, disabled }: { mode: JobMode; disabled: boolean }) {
  return (
    <fieldset disabled={disabled} class="m-0 min-w-0 border-0 p-0 disabled:opacity-50">
      <SegmentedChoice<Choice>
        label={t("files.mode")}
        value={mode === "Single" ? null : mode}
        options={[
          { value: "Separate", label: t("files.mode.separate") },
          { value: "Merge", label: t("files.mode.merge") },
        ]}
        onChange={(value) => {
          if (value !== mode) void jobActions.setMode(value);
        }}
      />
    </fieldset>
  );
}
