import type { FileStatus, FileView } from "../../../bindings";
import { mergeClasses, Tooltip } from "../../../kit";
import { statusText, statusTip } from "./rows";

const colours: Record<FileStatus, string> = {
  Ready: "bg-muted text-muted-foreground",
  Rendering: "bg-card text-link ring-1 ring-link",
  Saved: "bg-success text-success-foreground",
  Failed: "bg-highlight text-highlight-foreground",
  Skipped: "bg-notice text-notice-foreground ring-1 ring-border",
};

export function StatusChip({ file }: { file: FileView }) {
  const tip = statusTip(file);
  const chip = (
    <span
      data-status={file.status}
      // Reachable by keyboard only when there is a reason to read.
      tabIndex={tip === null ? undefined : 0}
      class={mergeClasses(
        "shrink-0 rounded-full px-2 py-0.5 text-[11px] leading-4 font-medium whitespace-nowrap outline-none",
        "focus-visible:ring-[3px] focus-visible:ring-ring",
        colours[file.status],
      )}
    >
      {statusText(file)}
    </span>
  );
  return tip === null ? chip : <Tooltip content={tip}>{chip}</Tooltip>;
}
