"""Running the project's Windows test tools under Wine from the MIDI checks."""
import subprocess
import sys


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def run_windows_tool(command):
    """Runs a tool under Wine and returns the completed run. A tool of ours
    says why it fails on stderr; a run that ends unsuccessfully having written
    nothing at all never got to the tool (Wine failed to start it or it was
    ended from outside while a loaded machine ran other tests), so it is run
    once more and the first exit code is told."""
    run = subprocess.run(command, capture_output=True)
    if run.returncode != 0 and not run.stdout and not run.stderr:
        print(f"{' '.join(command)}: ended with {run.returncode} before writing anything; "
              "run again", file=sys.stderr)
        run = subprocess.run(command, capture_output=True)
    return run
