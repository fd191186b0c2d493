#pragma once

class CommandLine;

// No "type" switch: the browser process; exactly "renderer": a renderer; any other type: another helper.
enum class ProcessRole
{
    Browser,
    Renderer,
    OtherHelper
};

ProcessRole processRoleFor(const CommandLine& commandLine);
