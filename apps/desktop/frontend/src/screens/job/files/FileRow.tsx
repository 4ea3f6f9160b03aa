import { GripVertical, X } from "lucide-preact";
import type { FileView, JobMode } from "../../../bindings";
import { t, tCount } from "../../../i18n/messages";
import { mergeClasses } from "../../../kit";
import type { GripHandlers } from "./DragReorder";
import { KindIcon } from "./KindIcon";
import type { DropMark } from "./order";
import { OutputNameEditor } from "./OutputNameEditor";
import { StatusChip } from "./StatusChip";

export type FileRowProps = {
  file: FileView;
  mode: JobMode;
  selected: boolean;
  busy: boolean;
  canRemove: boolean;
  indent: boolean;
  handle: GripHandlers | null;
  onStep: (step: -1 | 1) => void;
  onSelect: () => void;
  onRemove: () => void;
  drop: DropMark | null;
};

export function FileRow({
  file,
  mode,
  selected,
  busy,
  canRemove,
  indent,
  handle,
  onStep,
  onSelect,
  onRemove,
  drop,
}: FileRowProps) {
  const merge = mode === "Merge";
  const current = selected && !merge;
  const output = mode === "Separate" && file.converts;
  return (
    <li
      data-file={file.id}
      data-drop={drop ?? undefined}
      // Fixed heights: the list lays its lines out without measuring them.
      class={mergeClasses("group relative flex items-start gap-1 rounded-md py-0.5", output ? "h-15" : "h-9", indent && "pl-4")}
    >
      {merge && (
        <button
          type="button"
          aria-label={t("files.move", { name: file.name })}
          disabled={busy}
          {...handle}
          onKeyDown={(event) => {
            if (!event.altKey || (event.key !== "ArrowUp" && event.key !== "ArrowDown")) return;
            event.preventDefault();
            onStep(event.key === "ArrowUp" ? -1 : 1);
          }}
          class={mergeClasses(
            "mt-1 flex size-6 shrink-0 cursor-grab touch-none items-center justify-center rounded-sm text-muted-foreground",
            "outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-ring disabled:cursor-default disabled:opacity-50",
          )}
        >
          <GripVertical aria-hidden="true" class="size-4" />
        </button>
      )}
      <div class="flex min-w-0 flex-1 flex-col">
        <button
          type="button"
          onClick={onSelect}
          disabled={merge}
          aria-current={current ? "true" : undefined}
          class={mergeClasses(
            "flex h-8 w-full min-w-0 items-center gap-2 rounded-md px-1.5 text-left text-sm outline-none",
            "focus-visible:ring-[3px] focus-visible:ring-ring disabled:cursor-default",
            current ? "bg-accent text-accent-foreground" : !merge && "hover:bg-muted",
          )}
        >
          <KindIcon kind={file.kind} />
          <span class="min-w-0 truncate">{file.name}</span>
          {file.pages !== null && file.pages !== undefined && (
            <span class="shrink-0 text-xs text-muted-foreground">
              {t("files.pages", { pages: tCount("footer.pages", file.pages) })}
            </span>
          )}
        </button>
        {output && <OutputNameEditor file={file} disabled={busy} />}
      </div>
      <div class="mt-1.5 flex shrink-0 items-center gap-1">
        <StatusChip file={file} />
        {canRemove && (
          <button
            type="button"
            aria-label={t("files.remove", { name: file.name })}
            disabled={busy}
            onClick={onRemove}
            class={mergeClasses(
              "flex size-5 items-center justify-center rounded-sm text-muted-foreground opacity-0 outline-none",
              "group-hover:opacity-100 hover:bg-muted hover:text-foreground focus-visible:opacity-100",
              "focus-visible:ring-[3px] focus-visible:ring-ring disabled:opacity-0 group-hover:disabled:opacity-50",
            )}
          >
            <X aria-hidden="true" class="size-3.5" />
          </button>
        )}
      </div>
      {drop !== null && (
        <span
          aria-hidden="true"
          class={mergeClasses("pointer-events-none absolute inset-x-0 h-0.5 bg-primary", drop === "before" ? "top-0" : "bottom-0")}
        />
      )}
    </li>
  );
}
