// "Save as": the PDF's name and folder, or for one PDF per file where they
// all go. Name answers may come back in any order while the person types:
// only the answer to the latest keystroke counts.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { commands, type BlockReason, type JobId, type OutputView, type SeparateView } from "../../bindings";
import { unwrapResult } from "../../commands";
import { jobActions, runJobAction } from "../../controllers";
import { t, tCount } from "../../i18n/messages";
import { Button, LabelledField, OptionSection, TextInput, Tooltip } from "../../kit";
import { displayTimings, windowStore } from "../../store/stores";
import { useStore } from "../../store/useStore";

// Page-wide: the latest name request, whichever section sent it.
let nameRequests = 0;

const applyOutput = (job: JobId, output: OutputView) => windowStore.getState().dispatch({ type: "outputChanged", job, output });

async function chooseFolder(job: JobId): Promise<void> {
  try {
    const output = await unwrapResult(commands.jobChooseFolder(job, "Current"));
    if (output !== null) applyOutput(job, output);
  } catch (error) {
    console.warn("output folder", error);
  }
}

function ChangeFolderButton({ job, disabled }: { job: JobId; disabled?: boolean }) {
  return (
    <Button variant="outline" size="sm" disabled={disabled} onClick={() => void chooseFolder(job)}>
      {t("output.change_folder")}
    </Button>
  );
}

function FolderName({ name, path }: { name: string; path: string }) {
  return (
    <Tooltip content={path}>
      <span tabIndex={0} class="min-w-0 flex-1 truncate text-sm">
        {name}
      </span>
    </Tooltip>
  );
}

/** The caret after the field shows `answer` in place of `typed`: as far left as the characters taken out. */
export function caretAfter(caret: number, typed: string, answer: string): number {
  return Math.max(0, caret - Math.max(0, typed.length - answer.length));
}

type Blocked = { reason: BlockReason; serial: number };

export function SingleOutputSection({ job, output }: { job: JobId; output: OutputView }) {
  const [typed, setTyped] = useState<string | null>(null);
  const [blocked, setBlocked] = useState<Blocked | null>(null);
  // The kit's input keeps its element to itself: reached through the row.
  const row = useRef<HTMLDivElement>(null);
  const caret = useRef<number | null>(null);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );

  useEffect(() => {
    if (blocked === null) return;
    const timer = setTimeout(() => setBlocked(null), displayTimings.outputTip);
    return () => clearTimeout(timer);
  }, [blocked]);

  useLayoutEffect(() => {
    // Only once the field shows the answer: setting its value moves the caret to the end.
    const at = typed === null ? caret.current : null;
    const input = row.current?.querySelector("input");
    if (at === null || input === null || input === undefined) return;
    caret.current = null;
    input.setSelectionRange(at, at);
  });

  const onInput = async (event: Event) => {
    const field = event.currentTarget as HTMLInputElement;
    const text = field.value;
    const at = field.selectionStart ?? text.length;
    setTyped(text);
    const request = ++nameRequests;
    try {
      const answer = await unwrapResult(commands.jobSetOutputName(job, text));
      if (request !== nameRequests) return;
      applyOutput(job, answer);
      if (!live.current) return;
      if (answer.name_input !== text) caret.current = caretAfter(at, text, answer.name_input);
      if (answer.blocked !== null && answer.blocked !== undefined) {
        setBlocked({ reason: answer.blocked, serial: request });
      }
    } catch (error) {
      console.error("output name", error);
      if (request !== nameRequests) return;
    }
    if (live.current) setTyped(null);
  };

  const tipId = `output-name-tip-${job}`;
  const folderPart = output.path.endsWith(output.file_name)
    ? output.path.slice(0, output.path.length - output.file_name.length)
    : output.path;
  return (
    <OptionSection title={t("options.section.output")}>
      <LabelledField label={t("output.name")} id={`output-name-${job}`}>
        <div ref={row} class="flex items-center gap-1.5">
          <TextInput
            aria-labelledby={`output-name-${job}`}
            aria-describedby={blocked !== null ? tipId : undefined}
            spellcheck={false}
            autoComplete="off"
            value={typed ?? output.name_input}
            onInput={(event) => void onInput(event)}
          />
          <span class="text-sm text-muted-foreground">{t("output.suffix")}</span>
        </div>
        {blocked !== null && (
          <div id={tipId} role="status" class="rounded-md bg-foreground px-3 py-1.5 text-xs text-background">
            {t(blocked.reason === "TooLong" ? "output.blocked.too_long" : "output.blocked.invalid_char")}
          </div>
        )}
      </LabelledField>
      <LabelledField label={t("output.folder")} id={`output-folder-${job}`}>
        <div class="flex items-center gap-2">
          <FolderName name={output.folder_name} path={output.folder} />
          <ChangeFolderButton job={job} />
        </div>
      </LabelledField>
      <p aria-label={t("output.path_label", { path: output.path })} class="flex min-w-0 text-xs text-muted-foreground">
        <span class="truncate">{folderPart}</span>
        <span class="shrink-0">{output.file_name}</span>
      </p>
      {output.exists && (
        <span class="self-start rounded-full bg-notice px-2 py-0.5 text-xs text-notice-foreground">
          {t("output.exists")}
        </span>
      )}
    </OptionSection>
  );
}

const setMirror = () => runJobAction((job) => unwrapResult(commands.jobSetMirror(job, true)));

export function SeparateOutputSection({ job, view, busy }: { job: JobId; view: SeparateView; busy: boolean }) {
  const chosen = view.folder !== null && view.folder !== undefined;
  const mirrored = view.mirror === true;
  const hasMirrorName = view.mirror_name !== null && view.mirror_name !== undefined;
  const mirrorLabel = hasMirrorName ? t("output.mirror", { name: view.mirror_name }) : t("output.mirror_each");
  const summary = chosen
    ? tCount("output.separate_folder_path", view.count, { folder: view.folder })
    : mirrored
      ? hasMirrorName
        ? tCount("output.mirror_path", view.count, { name: view.mirror_name })
        : tCount("output.mirror_each_path", view.count)
      : tCount("output.separate_path", view.count);
  const summaryLine = <p class="text-xs break-all text-muted-foreground">{summary}</p>;
  return (
    <OptionSection title={t("options.section.output")}>
      <LabelledField label={t("output.folder")} id={`output-folder-${job}`}>
        <div class="flex items-center gap-2">
          {chosen ? (
            <FolderName name={view.folder_name ?? ""} path={view.folder as string} />
          ) : (
            <span class="min-w-0 flex-1 truncate text-sm">{mirrored ? mirrorLabel : t("output.next_to_each")}</span>
          )}
          <ChangeFolderButton job={job} disabled={busy} />
        </div>
      </LabelledField>
      {(chosen || mirrored || view.mirror === false) && (
        <div class="flex flex-wrap gap-x-3">
          {(chosen || mirrored) && (
            <Button
              variant="link"
              size="sm"
              class="h-auto px-0"
              disabled={busy}
              onClick={() => void jobActions.useSourceFolders()}
            >
              {t("output.next_to_each")}
            </Button>
          )}
          {view.mirror === false && (
            <Button variant="link" size="sm" class="h-auto px-0" disabled={busy} onClick={() => void setMirror()}>
              {mirrorLabel}
            </Button>
          )}
        </div>
      )}
      {chosen ? <Tooltip content={view.folder}>{summaryLine}</Tooltip> : summaryLine}
    </OptionSection>
  );
}

export function OutputSection() {
  const job = useStore(windowStore, (s) => s.job);
  if (job === null) return null;
  const separate = job.output.separate;
  if (separate !== null && separate !== undefined) {
    return <SeparateOutputSection key={job.job} job={job.job} view={separate} busy={job.busy} />;
  }
  // Another job starts with nothing typed and no reason held.
  return <SingleOutputSection key={job.job} job={job.job} output={job.output} />;
}
