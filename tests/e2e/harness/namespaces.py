"""Steps that need root, run as anyone: a user namespace that maps the user to
root, with a mount namespace of its own, where tmpfs mounts and bind mounts of
single files are allowed and seen by nobody else."""
import shutil


def tool(name):
    path = shutil.which(name)
    if not path:
        raise AssertionError(f"the tool {name} is missing (scripts/setup.sh installs it)")
    return path


def with_mounts(setup, argv):
    """argv run after the shell commands `setup` in a user and mount namespace
    of their own; the command execs, so it keeps the pid it was started with."""
    tool("mount")
    return [tool("unshare"), "--map-root-user", "--mount", "--propagation", "private", "--",
            tool("sh"), "-ec", setup + '\nexec "$@"', "with-mounts", *map(str, argv)]
