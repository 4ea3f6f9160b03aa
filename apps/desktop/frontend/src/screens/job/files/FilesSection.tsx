import { useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import type { FileId } from "../../../bindings";
import { jobActions } from "../../../controllers";
import { t } from "../../../i18n/messages";
import { Button, OptionSection } from "../../../kit";
import { windowStore } from "../../../store/stores";
import { useStore } from "../../../store/useStore";
import { DragReorder } from "./DragReorder";
import { FileModeChoice } from "./FileModeChoice";
import { FileRow } from "./FileRow";
import { FolderHeader } from "./FolderHeader";
import { lineOffsets, rowMiddles } from "./geometry";
import { dropMark, stepOrder } from "./order";
import { listLines } from "./rows";
import { useVisibleRange } from "./useVisibleRange";

/** The job's files, shown while it holds two or more. */
export function FilesSection() {
  const job = useStore(windowStore, (s) => s.job);
  if (job === null || job.files.length < 2) return null;
  // Mounted only while shown, so the collapsed folders go with it.
  return <FilesList />;
}

function FilesList() {
  const job = useStore(windowStore, (s) => s.job);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const list = useRef<HTMLUListElement>(null);
  const files = job?.files ?? [];
  const mode = job?.mode ?? "Single";
  const ids = useMemo(() => files.map((f) => f.id), [files]);
  const lines = useMemo(() => listLines(files, collapsed), [files, collapsed]);
  const offsets = useMemo(() => lineOffsets(lines, mode), [lines, mode]);
  const { from, to } = useVisibleRange(list, offsets);
  const drag = DragReorder<FileId>(
    ids,
    (order) => void jobActions.reorder(order),
    () => rowMiddles(lines, offsets, files.length, list.current?.getBoundingClientRect().top ?? 0, mode),
  );
  // A row moved by the keyboard keeps the focus on its grip: moving the row's
  // element in the document drops the focus, so it is given back once the
  // new order is drawn.
  const refocus = useRef<FileId | null>(null);
  useLayoutEffect(() => {
    const id = refocus.current;
    if (id === null) return;
    refocus.current = null;
    list.current?.querySelector<HTMLElement>(`li[data-file="${id}"] button`)?.focus();
  }, [files]);
  if (job === null || files.length < 2) return null;

  const busy = job.busy;
  const merge = mode === "Merge";
  const over = drag.over;
  const dragging = over === null ? null : { from: ids.indexOf(over.id), at: over.at };
  const toggle = (folder: string) =>
    setCollapsed((shown) => {
      const next = new Set(shown);
      if (!next.delete(folder)) next.add(folder);
      return next;
    });

  return (
    <OptionSection title={t("options.section.files")}>
      <FileModeChoice mode={mode} disabled={busy} />
      <ul
        ref={list}
        aria-label={t("files.list")}
        class="flex flex-col"
        // The lines above and below the drawn ones keep their room.
        style={{ paddingTop: `${offsets[from] ?? 0}px`, paddingBottom: `${(offsets[lines.length] ?? 0) - (offsets[to] ?? 0)}px` }}
      >
        {lines.slice(from, to).map((line) =>
          line.kind === "folder" ? (
            <FolderHeader
              key={`folder-${line.first}`}
              folder={line.folder}
              count={line.count}
              open={line.open}
              onToggle={() => toggle(line.folder)}
            />
          ) : (
            <FileRow
              key={line.file.id}
              file={line.file}
              mode={mode}
              selected={line.file.id === job.selected}
              busy={busy}
              canRemove={files.length > 1}
              indent={line.file.folder !== null && line.file.folder !== undefined}
              handle={merge ? drag.handle(line.file.id) : null}
              onStep={(step) => {
                const order = stepOrder(ids, line.index, step);
                if (order === null) return;
                refocus.current = line.file.id;
                void jobActions.reorder(order);
              }}
              onSelect={() => void jobActions.selectFile(line.file.id)}
              onRemove={() => void jobActions.removeFile(line.file.id)}
              drop={dropMark(line.index, dragging)}
            />
          ),
        )}
      </ul>
      <div class="flex flex-wrap items-center gap-2">
        <Button variant="outline" size="sm" disabled={busy} onClick={() => void jobActions.addFiles()}>
          {t("files.add")}
        </Button>
        {merge && (
          <Button variant="ghost" size="sm" disabled={busy} onClick={() => void jobActions.sortByName()}>
            {t("files.sort")}
          </Button>
        )}
      </div>
    </OptionSection>
  );
}
