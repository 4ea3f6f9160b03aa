// "Make these my defaults": pending edits are checked and sent first, then
// the window's options are stored as the defaults for new PDFs.
import { useEffect, useState } from "preact/hooks";
import { commands, type AppError } from "../bindings";
import { toAppError, unwrapResult } from "../commands";
import { optionsController } from "../controllers";
import { errorMessage, t } from "../i18n/messages";
import { AlertLine, Button } from "../kit";
import { displayTimings, windowStore } from "../store/stores";
import { useStore } from "../store/useStore";

type DefaultsState = { status: "idle" } | { status: "saved" } | { status: "error"; error: AppError };

const idle: DefaultsState = { status: "idle" };

export function MakeDefaultsAction() {
  const [state, setState] = useState<DefaultsState>(idle);
  const blocked = useStore(windowStore, (s) => s.issues.length > 0 || s.invalidFields.length > 0);

  useEffect(() => {
    if (state.status !== "saved") return;
    const timer = setTimeout(() => setState(idle), displayTimings.defaultsSaved);
    return () => clearTimeout(timer);
  }, [state]);

  const onClick = async () => {
    let flushed: boolean;
    try {
      flushed = await optionsController.flush();
    } catch (error) {
      console.warn("defaults", error);
      return;
    }
    if (!flushed) return;
    const options = windowStore.getState().options;
    if (options === null) return;
    try {
      await unwrapResult(commands.settingsSaveDefaults(options));
      setState({ status: "saved" });
    } catch (error) {
      setState({ status: "error", error: toAppError(error) });
    }
  };

  return (
    <div class="flex flex-col items-start gap-1.5 p-4">
      <Button variant="link" size="sm" class="h-auto px-0" disabled={blocked} onClick={() => void onClick()}>
        {t("convert.make_defaults")}
      </Button>
      {state.status === "saved" && (
        <span role="status" class="rounded-full bg-success px-2 py-0.5 text-xs text-success-foreground">
          {t("convert.defaults_saved")}
        </span>
      )}
      {state.status === "error" && (
        <AlertLine class="text-xs">{errorMessage(state.error)}</AlertLine>
      )}
    </div>
  );
}
