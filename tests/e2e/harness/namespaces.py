"""Steps that need root, run as anyone: a user namespace that maps the user to
root, with a mount namespace of its own, where tmpfs mounts and bind mounts of
single files are allowed and seen by nobody else."""
import shutil
import subprocess
from pathlib import Path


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


def own_dev(scratch, nodes):
    """Shell commands that put a /dev of its own in place: this machine's
    null, zero, random and urandom bound singly (a user namespace refuses a
    bind of all /dev), and a snd/ folder holding only the named empty files.
    The tmpfs is not world-writable: a sticky /dev would refuse to open the
    bound nodes for writing."""
    lines = [f"mount -t tmpfs -o mode=755 rundomat-dev '{scratch}'"]
    for node in ("null", "zero", "random", "urandom"):
        lines += [f"touch '{scratch}/{node}'", f"mount --bind /dev/{node} '{scratch}/{node}'"]
    lines.append(f"mkdir '{scratch}/snd'")
    lines += [f"touch '{scratch}/snd/{node}'" for node in nodes]
    lines.append(f"mount -n --move '{scratch}' /dev")
    return "\n".join(lines)


class MountNamespace:
    """A user and mount namespace held open by a sleeping process, after the
    shell commands `setup` ran in it; programs are started in it with
    `argv()`, and the test reaches its files through `path()` (the holder's
    view of the file system), also after those programs have ended."""

    def __init__(self, setup):
        self.holder = subprocess.Popen(with_mounts(setup + "\necho ready", ["sleep", "infinity"]),
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.holder.stdout.readline()
        if line != "ready\n":
            self.holder.kill()
            raise AssertionError(f"the mount namespace did not come up: {self.holder.communicate()[1]}")

    def path(self, path):
        return Path(f"/proc/{self.holder.pid}/root") / Path(path).relative_to("/")

    def argv(self, argv, cwd):
        """argv run in the namespace in folder `cwd` (a folder entered before
        would stay the one below the mounts)."""
        return [tool("nsenter"), "-t", str(self.holder.pid), "-U", "-m", "--preserve-credentials", "--",
                tool("sh"), "-c", 'cd "$0" && exec "$@"', str(cwd), *map(str, argv)]

    def close(self):
        self.holder.kill()
        self.holder.wait()
