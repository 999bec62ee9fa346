<#
.SYNOPSIS
Sends one request to Vidlark's native-messaging host and prints the reply.

.DESCRIPTION
Starts Vidlark.exe the way a browser starts its native-messaging host: with the
calling extension's origin as the first argument and pipes for standard input
and output. Writes the request as one native message (a 32-bit little-endian
byte count followed by the UTF-8 JSON), closes the host's input so that it ends
after answering, and writes the reply's JSON text to the pipeline.

.PARAMETER RequestJson
The request, a JSON object with a string "type". Vidlark answers "ping".

.PARAMETER ExePath
Vidlark.exe; by default the one in the installation folder above this script.

.PARAMETER Origin
The extension origin passed to the host, as a browser would.

.PARAMETER TimeoutSeconds
How long to wait for the reply and for the host to end.

.EXAMPLE
.\Invoke-Vidlark.ps1
{"type":"pong","version":"1.6.49"}

.EXAMPLE
.\Invoke-Vidlark.ps1 -RequestJson '{"type":"ping","id":1}' | ConvertFrom-Json
#>
[CmdletBinding()]
param(
    [Parameter(Position = 0)]
    [ValidateNotNullOrEmpty()]
    [string] $RequestJson = '{"type":"ping"}',

    [Parameter(Position = 1)]
    [ValidateNotNullOrEmpty()]
    [string] $ExePath = (Join-Path $PSScriptRoot '..\Vidlark.exe'),

    [ValidatePattern('^chrome-extension://[^\s"]+$')]
    [string] $Origin = 'chrome-extension://mkhgpldeconbfaijkpgehmcbldnjoafi/',

    [ValidateRange(1, 600)]
    [int] $TimeoutSeconds = 30
)

Set-StrictMode -Version 3.0
$ErrorActionPreference = 'Stop'

# The host refuses larger messages, and the browser refuses larger replies.
$MaxMessageBytes = 1MB

function ConvertTo-LittleEndian([byte[]] $Bytes) {
    if (-not [BitConverter]::IsLittleEndian) {
        [Array]::Reverse($Bytes)
    }
    return , $Bytes
}

# Reads exactly $Count bytes, failing at the deadline or when the host's output
# ends first.
function Read-Exactly([System.IO.Stream] $Stream, [int] $Count, [datetime] $Deadline) {
    $buffer = New-Object byte[] $Count
    $offset = 0
    while ($offset -lt $Count) {
        $remaining = $Deadline - [datetime]::UtcNow
        $read = $Stream.ReadAsync($buffer, $offset, $Count - $offset)
        if ($remaining -le [timespan]::Zero -or -not $read.Wait($remaining)) {
            throw "Vidlark did not answer within $TimeoutSeconds seconds."
        }
        if ($read.Result -eq 0) {
            throw "Vidlark's output ended after $offset of $Count bytes of the reply."
        }
        $offset += $read.Result
    }
    return , $buffer
}

try {
    $null = ConvertFrom-Json -InputObject $RequestJson
} catch {
    throw "The request is not valid JSON: $($_.Exception.Message)"
}
$body = [System.Text.Encoding]::UTF8.GetBytes($RequestJson)
if ($body.Length -gt $MaxMessageBytes) {
    throw "The request has $($body.Length) bytes; Vidlark accepts at most $MaxMessageBytes."
}

$exe = [System.IO.Path]::GetFullPath($ExePath)
if (-not (Test-Path -LiteralPath $exe -PathType Leaf)) {
    throw "Vidlark.exe was not found at '$exe'."
}

$startInfo = New-Object System.Diagnostics.ProcessStartInfo
$startInfo.FileName = $exe
$startInfo.Arguments = '"{0}" --parent-window=0' -f $Origin
$startInfo.UseShellExecute = $false
$startInfo.CreateNoWindow = $true
$startInfo.RedirectStandardInput = $true
$startInfo.RedirectStandardOutput = $true

# Windows PowerShell's Process writes the console input encoding's byte-order
# mark, when it has one, into the child's input as it starts; the host would
# read those bytes as a length prefix.
$savedInputEncoding = $null
if ([Console]::InputEncoding.GetPreamble().Length -gt 0) {
    $savedInputEncoding = [Console]::InputEncoding
    [Console]::InputEncoding = New-Object System.Text.UTF8Encoding $false
}
try {
    $process = [System.Diagnostics.Process]::Start($startInfo)
} finally {
    if ($null -ne $savedInputEncoding) {
        [Console]::InputEncoding = $savedInputEncoding
    }
}

try {
    $deadline = [datetime]::UtcNow.AddSeconds($TimeoutSeconds)

    $hostInput = $process.StandardInput.BaseStream
    $prefix = ConvertTo-LittleEndian ([BitConverter]::GetBytes([uint32] $body.Length))
    $hostInput.Write($prefix, 0, $prefix.Length)
    $hostInput.Write($body, 0, $body.Length)
    $hostInput.Flush()
    # The end of input tells the host that no other request follows.
    $process.StandardInput.Close()

    $hostOutput = $process.StandardOutput.BaseStream
    $lengthBytes = ConvertTo-LittleEndian (Read-Exactly $hostOutput 4 $deadline)
    $length = [BitConverter]::ToUInt32($lengthBytes, 0)
    if ($length -gt $MaxMessageBytes) {
        throw "Vidlark announced a reply of $length bytes, more than a host may send."
    }
    $reply = [System.Text.Encoding]::UTF8.GetString((Read-Exactly $hostOutput ([int] $length) $deadline))

    $waitMilliseconds = [Math]::Max(0, [int] ($deadline - [datetime]::UtcNow).TotalMilliseconds)
    if (-not $process.WaitForExit($waitMilliseconds)) {
        throw "Vidlark answered but did not end within $TimeoutSeconds seconds."
    }
    if ($process.ExitCode -ne 0) {
        Write-Warning "Vidlark ended with exit code $($process.ExitCode)."
    }
    $reply
} finally {
    if (-not $process.HasExited) {
        $process.Kill()
    }
    $process.Dispose()
}
