<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BackupTool</name>
    <message>
        <source>备份参数</source>
        <translation>Back up</translation>
    </message>
    <message>
        <source>恢复参数</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>寄存器备份 %1 设备ID %2 端口 COM%3 %4 序列号 %5</source>
        <translation>Register backup %1 device ID %2 port COM%3 %4 serial number %5</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remark</translation>
    </message>
    <message>
        <source>原始值</source>
        <translation>Raw value</translation>
    </message>
    <message>
        <source>显示值</source>
        <translation>Shown value</translation>
    </message>
    <message>
        <source>写入上限</source>
        <translation>Write limit</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>文件是 UTF-16 编码（记事本的“Unicode”），请另存为 UTF-8</source>
        <translation>the file is in UTF-16 (Notepad's “Unicode”); save it as UTF-8</translation>
    </message>
    <message>
        <source>文件开头有不止一个字节顺序标记（BOM）</source>
        <translation>the file starts with more than one byte-order mark (BOM)</translation>
    </message>
    <message>
        <source>从这一行开始的引号没有闭合（带引号的单元格以引号结束，其中的引号要写成两个）</source>
        <translation>a quote that opens on this line is never closed (a quoted cell ends with a quote, and a quote inside it is written twice)</translation>
    </message>
    <message>
        <source>缺少标题行</source>
        <translation>the header line is missing</translation>
    </message>
    <message>
        <source>列数不足，需要地址、备注、原始值、显示值、写入上限五列</source>
        <translation>too few columns: address, remark, raw value, shown value and write limit are needed</translation>
    </message>
    <message>
        <source>地址不是整数</source>
        <translation>the address is not a whole number</translation>
    </message>
    <message>
        <source>地址超出 0 到 41</source>
        <translation>the address is outside 0 to 41</translation>
    </message>
    <message>
        <source>地址重复</source>
        <translation>the address comes twice</translation>
    </message>
    <message>
        <source>原始值不是整数</source>
        <translation>the raw value is not a whole number</translation>
    </message>
    <message>
        <source>原始值超出 0 到 65535</source>
        <translation>the raw value is outside 0 to 65535</translation>
    </message>
    <message>
        <source>没有寄存器行</source>
        <translation>there are no register lines</translation>
    </message>
    <message>
        <source>备份失败：未联机。</source>
        <translation>Backup failed: not connected.</translation>
    </message>
    <message>
        <source>选择要恢复的参数文件</source>
        <translation>Choose the settings file to restore</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>无法恢复：%1 不是参数文件（过大）。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 is not a settings file (too large). No register was written.</translation>
    </message>
    <message>
        <source>无法恢复：%1 打不开（%2）。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 cannot be opened (%2). No register was written.</translation>
    </message>
    <message>
        <source>无法恢复：%1 第 %2 行：%3。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 line %2: %3. No register was written.</translation>
    </message>
    <message>
        <source>无法恢复：未联机。</source>
        <translation>Cannot restore: not connected.</translation>
    </message>
    <message>
        <source>保存参数备份</source>
        <translation>Save the settings backup</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>备份失败：仪表无应答，没有保存文件。</source>
        <translation>Backup failed: the meter does not answer; no file was saved.</translation>
    </message>
    <message>
        <source>无法恢复：读取仪表当前值时仪表无应答。未写入任何寄存器。</source>
        <translation>Cannot restore: the meter did not answer the read of its present values. No register was written.</translation>
    </message>
    <message>
        <source>备份失败：%1 无法保存（%2）。</source>
        <translation>Backup failed: %1 cannot be saved (%2).</translation>
    </message>
    <message>
        <source>已备份 %1 个寄存器到 %2。</source>
        <translation>%1 registers backed up to %2.</translation>
    </message>
    <message>
        <source>备份与恢复：失败</source>
        <translation>Backup and restore: failed</translation>
    </message>
    <message>
        <source>备份与恢复</source>
        <translation>Backup and restore</translation>
    </message>
    <message>
        <source>无法恢复：找不到 %1。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 was not found. No register was written.</translation>
    </message>
    <message>
        <source>无法恢复：%1 不是普通文件（而是文件夹、设备或管道）。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 is not a regular file (it is a folder, a device or a pipe). No register was written.</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>文件超出系统允许的大小</source>
        <translation>the file is larger than the system allows</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>磁盘只读</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
</context>
<context>
    <name>FinderDialog</name>
    <message>
        <source>查找仪表</source>
        <translation>Find meter</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>从</source>
        <translation>From</translation>
    </message>
    <message>
        <source>到</source>
        <translation>to</translation>
    </message>
    <message>
        <source>找到后停止</source>
        <translation>Stop at the first find</translation>
    </message>
    <message>
        <source>开始查找</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>查找结果</source>
        <translation>Finds</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>使用此设置</source>
        <translation>Use these settings</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>每个串口各自同时查找：先试主窗口的设置（设备ID %1，%2 波特），再试 9600 波特的 1–10，然后其余</source>
        <translation>Every port at once, each on its own: first the window&apos;s setting (device ID %1, %2 baud), then IDs 1–10 at 9600 baud, then the rest</translation>
    </message>
    <message>
        <source>正在同时查找 %1 个串口，刚试 %2，%3 波特，设备ID %4；剩余约 %5</source>
        <translation>Scanning %1 ports at once; just tried %2, %3 baud, device ID %4; about %5 left</translation>
    </message>
    <message>
        <source>%1 在查找中断开（适配器被拔出？），其余串口继续查找</source>
        <translation>%1 went away during the search (adapter unplugged?); the other ports go on</translation>
    </message>
    <message>
        <source>%1 已由主窗口打开，不查找；请先断开</source>
        <translation>%1 is open in the main window and is not searched; disconnect first</translation>
    </message>
    <message>
        <source>请至少选择一个串口</source>
        <translation>Choose at least one serial port</translation>
    </message>
    <message>
        <source>请至少选择一个波特率</source>
        <translation>Choose at least one baud rate</translation>
    </message>
    <message>
        <source>设备ID范围为空</source>
        <translation>The device ID range is empty</translation>
    </message>
    <message>
        <source>异常应答，代码 %1</source>
        <translation>exception reply, code %1</translation>
    </message>
    <message>
        <source>Modbus 设备，但不是本仪表的应答</source>
        <translation>a Modbus device, but not this meter&apos;s answer</translation>
    </message>
    <message>
        <source>已由主窗口打开，请先断开</source>
        <translation>open in the main window, disconnect first</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>串口被占用</source>
        <translation>port in use</translation>
    </message>
    <message>
        <source>无访问权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>参数设置失败</source>
        <translation>line settings refused</translation>
    </message>
    <message>
        <source>打开失败</source>
        <translation>open failed</translation>
    </message>
    <message>
        <source>%1：%2，已跳过</source>
        <translation>%1: %2, skipped</translation>
    </message>
    <message>
        <source>已找到，查找停止</source>
        <translation>Found; the search stopped</translation>
    </message>
    <message>
        <source>查找完成，找到 %1 个</source>
        <translation>Search done, %1 found</translation>
    </message>
    <message>
        <source>查找完成，未找到仪表</source>
        <translation>Search done, no meter found</translation>
    </message>
    <message>
        <source>已停止，找到 %1 个</source>
        <translation>Stopped, %1 found</translation>
    </message>
    <message>
        <source>%1 在查找中断开（适配器被拔出？），查找已结束</source>
        <translation>%1 went away during the search (adapter unplugged?); the search ended</translation>
    </message>
    <message>
        <source>有 %1 次收到了数据，但不是所问地址的有效应答（波特率不对、地址不同或校验错误）</source>
        <translation>%1 times data came that was no valid answer from the address asked (wrong baud rate, another address or a bad checksum)</translation>
    </message>
    <message>
        <source>正在尝试 %1，%2 波特，设备ID %3；剩余约 %4</source>
        <translation>Trying %1, %2 baud, device ID %3; about %4 left</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>慢速仪表</source>
        <translation>Slow meter</translation>
    </message>
    <message>
        <source>每次多等 %1 毫秒，给应答慢的仪表</source>
        <translation>Waits %1 ms longer each time, for a meter that answers slowly</translation>
    </message>
    <message>
        <source>%1：在 %2 波特率下收到设备ID %3 的应答，但再读一次没有应答，多半是之前某次询问的迟到应答；请勾选“慢速仪表”再查找</source>
        <translation>%1: an answer from device ID %3 came at %2 baud, but a second read got none: most likely the late answer to an earlier request. Tick "Slow meter" and search again</translation>
    </message>
    <message>
        <source>网络地址</source>
        <translation>Network address</translation>
    </message>
    <message>
        <source>tcp://主机:端口 或 rtu+tcp://主机:端口</source>
        <translation>tcp://host:port or rtu+tcp://host:port</translation>
    </message>
    <message>
        <source>添加地址</source>
        <translation>Add address</translation>
    </message>
    <message>
        <source>不是网络地址：“%1”；请输入 tcp://主机:端口 或 rtu+tcp://主机:端口</source>
        <translation>Not a network address: “%1”; type tcp://host:port or rtu+tcp://host:port</translation>
    </message>
</context>
<context>
    <name>FrameDescription</name>
    <message>
        <source>发</source>
        <translation>Out</translation>
    </message>
    <message>
        <source>收</source>
        <translation>In</translation>
    </message>
    <message>
        <source>非法功能</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>server device failure</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>acknowledge</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>server device busy</translation>
    </message>
    <message>
        <source>存储奇偶性差错</source>
        <translation>memory parity error</translation>
    </message>
    <message>
        <source>网关路径不可用</source>
        <translation>gateway path unavailable</translation>
    </message>
    <message>
        <source>网关目标设备响应失败</source>
        <translation>gateway target device failed to respond</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>unknown exception</translation>
    </message>
    <message>
        <source>%1 ms 内无应答</source>
        <translation>no answer within %1 ms</translation>
    </message>
    <message>
        <source>读请求：设备 %1，寄存器 %2 ×%3</source>
        <translation>Read request: device %1, registers %2 ×%3</translation>
    </message>
    <message>
        <source>写请求：设备 %1，寄存器 %2 = %3</source>
        <translation>Write request: device %1, register %2 = %3</translation>
    </message>
    <message>
        <source>写请求：设备 %1，寄存器 %2（%3）= %4</source>
        <translation>Write request: device %1, register %2 (%3) = %4</translation>
    </message>
    <message>
        <source>文本命令 &quot;pwd=****&quot;（密码）</source>
        <translation>Text command &quot;pwd=****&quot; (password)</translation>
    </message>
    <message>
        <source>文本命令 &quot;QVMS&quot;（仪表模式切换）</source>
        <translation>Text command &quot;QVMS&quot; (switch mode)</translation>
    </message>
    <message>
        <source>文本命令 &quot;%1&quot;</source>
        <translation>Text command &quot;%1&quot;</translation>
    </message>
    <message>
        <source>发送 %1 字节（不是本程序的请求）</source>
        <translation>%1 bytes sent (not a request of this program)</translation>
    </message>
    <message>
        <source>读应答：设备 %1，%2 字节数据，CRC 正确</source>
        <translation>Read reply: device %1, %2 data bytes, CRC correct</translation>
    </message>
    <message>
        <source>，帧内停顿 %1 ms</source>
        <translation>, a pause of %1 ms inside the frame</translation>
    </message>
    <message>
        <source>（未显示）</source>
        <translation> (not shown)</translation>
    </message>
    <message>
        <source>写应答：寄存器 %1 = %2，与请求不符</source>
        <translation>Write reply: register %1 = %2, not what was asked</translation>
    </message>
    <message>
        <source>写应答（回显）：寄存器 %1 = %2</source>
        <translation>Write reply (echo): register %1 = %2</translation>
    </message>
    <message>
        <source>异常应答：设备 %1，功能 %2，异常码 %3 %4</source>
        <translation>Exception reply: device %1, function %2, exception code %3 %4</translation>
    </message>
    <message>
        <source>其他设备的应答：设备 %1（请求的是设备 %2）</source>
        <translation>Reply from another device: device %1 (device %2 was asked)</translation>
    </message>
    <message>
        <source>功能码错误：%1（应为 %2）</source>
        <translation>Wrong function code: %1 (expected %2)</translation>
    </message>
    <message>
        <source>字节数错误：%1（应为 %2）</source>
        <translation>Wrong byte count: %1 (expected %2)</translation>
    </message>
    <message>
        <source>CRC 错误：%1 字节（应为 %2 字节）</source>
        <translation>CRC error: %1 bytes (expected %2 bytes)</translation>
    </message>
    <message>
        <source>CRC 错误：%1 字节</source>
        <translation>CRC error: %1 bytes</translation>
    </message>
    <message>
        <source>不完整的应答：%1 字节（应为 %2 字节）</source>
        <translation>Incomplete reply: %1 bytes (expected %2 bytes)</translation>
    </message>
    <message>
        <source>不完整应答的其余部分：%1 字节，与前段合起来 CRC 正确</source>
        <translation>Rest of an incomplete reply: %1 bytes, CRC correct with the part before</translation>
    </message>
    <message>
        <source>不完整应答的其余部分：%1 字节，与前段合起来 CRC 错误</source>
        <translation>Rest of an incomplete reply: %1 bytes, CRC wrong with the part before</translation>
    </message>
    <message>
        <source>杂散字节：%1 字节</source>
        <translation>Stray bytes: %1 bytes</translation>
    </message>
    <message>
        <source>功能码 %1 的帧，本程序不用</source>
        <translation>A frame of function code %1, not used by this program</translation>
    </message>
    <message>
        <source>收到文本：&quot;%1&quot;（%2 字节）</source>
        <translation>Text received: &quot;%1&quot; (%2 bytes)</translation>
    </message>
    <message>
        <source>本设备地址ID号</source>
        <translation>Device address</translation>
    </message>
    <message>
        <source>当前设置界面步骤</source>
        <translation>Settings screen step</translation>
    </message>
    <message>
        <source>高位:电压正负及小数位</source>
        <translation>Signs and decimals</translation>
    </message>
    <message>
        <source>当前电压值</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>当前电流值</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>当前温度值</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>当前功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>当前剩余Ah电量</source>
        <translation>Remaining Ah</translation>
    </message>
    <message>
        <source>当前已耗Wh电能</source>
        <translation>Energy used Wh</translation>
    </message>
    <message>
        <source>电池预设标称容量</source>
        <translation>Nominal capacity</translation>
    </message>
    <message>
        <source>电压超过设定值自动重置电量为满电状态</source>
        <translation>Full-charge voltage</translation>
    </message>
    <message>
        <source>剩余电量百分比</source>
        <translation>Remaining charge %</translation>
    </message>
    <message>
        <source>电压上限值</source>
        <translation>Voltage upper limit</translation>
    </message>
    <message>
        <source>电压下限值</source>
        <translation>Voltage lower limit</translation>
    </message>
    <message>
        <source>电流上限值</source>
        <translation>Current upper limit</translation>
    </message>
    <message>
        <source>电流下限值</source>
        <translation>Current lower limit</translation>
    </message>
    <message>
        <source>温度上限值</source>
        <translation>Temperature upper limit</translation>
    </message>
    <message>
        <source>温度下限值</source>
        <translation>Temperature lower limit</translation>
    </message>
    <message>
        <source>允许电压电流温度超出设定范围的时间</source>
        <translation>Out-of-range time</translation>
    </message>
    <message>
        <source>背景光自动关闭倒计时时间</source>
        <translation>Backlight off delay</translation>
    </message>
    <message>
        <source>放电正电流超过设定值自动开启背景光</source>
        <translation>Backlight-on current</translation>
    </message>
    <message>
        <source>电压0~10V档校准ADC值</source>
        <translation>0~10V calibration ADC</translation>
    </message>
    <message>
        <source>所匹配分流器量程大小选择</source>
        <translation>Shunt rating</translation>
    </message>
    <message>
        <source>电流强制消零</source>
        <translation>Current zero threshold</translation>
    </message>
    <message>
        <source>线损补偿参数1A补偿***.**mV</source>
        <translation>Line loss compensation</translation>
    </message>
    <message>
        <source>输出模式</source>
        <translation>Output mode</translation>
    </message>
    <message>
        <source>过压和过温状态</source>
        <translation>Overvoltage, overtemperature</translation>
    </message>
    <message>
        <source>过流和JDQ输出状态</source>
        <translation>Overcurrent, relay output</translation>
    </message>
    <message>
        <source>DAC01数值</source>
        <translation>DAC01 value</translation>
    </message>
    <message>
        <source>DAC02数值</source>
        <translation>DAC02 value</translation>
    </message>
    <message>
        <source>DAC03数值</source>
        <translation>DAC03 value</translation>
    </message>
    <message>
        <source>电压10~95V档校准ADC值</source>
        <translation>10~95V calibration ADC</translation>
    </message>
    <message>
        <source>充放电循环次数</source>
        <translation>Charge cycles</translation>
    </message>
    <message>
        <source>高位</source>
        <translation>high byte</translation>
    </message>
    <message>
        <source>IP端口号</source>
        <translation>IP port</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>MBAP 头无效：%1 字节，连接重建</source>
        <translation>Invalid MBAP header: %1 bytes, reconnecting</translation>
    </message>
    <message>
        <source>MBAP 头无效：协议 %1，长度 %2（%3 字节），连接重建</source>
        <translation>Invalid MBAP header: protocol %1, length %2 (%3 bytes), reconnecting</translation>
    </message>
    <message>
        <source>MBAP 事务 %1 协议 %2 长度 %3 单元 %4</source>
        <translation>MBAP transaction %1 protocol %2 length %3 unit %4</translation>
    </message>
    <message>
        <source>过期的应答（等待的是事务 %1），已丢弃</source>
        <translation>Stale answer (transaction %1 awaited), dropped</translation>
    </message>
    <message>
        <source>过期的应答，已丢弃</source>
        <translation>Stale answer, dropped</translation>
    </message>
    <message>
        <source>读应答：设备 %1，%2 字节数据</source>
        <translation>Read reply: device %1, %2 data bytes</translation>
    </message>
</context>
<context>
    <name>LampWidget</name>
    <message>
        <source>连接状态：%1</source>
        <translation>Link: %1</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>等待应答</source>
        <translation>awaiting answer</translation>
    </message>
    <message>
        <source>已断开</source>
        <translation>disconnected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>not connected</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>串口无法打开</source>
        <translation>port cannot be opened</translation>
    </message>
    <message>
        <source>连接丢失</source>
        <translation>connection lost</translation>
    </message>
</context>
<context>
    <name>LinkMonitor</name>
    <message>
        <source>应答无法解析</source>
        <translation>reply not understood</translation>
    </message>
    <message>
        <source>CRC 错误</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>其他原因 %1</source>
        <translation>other cause %1</translation>
    </message>
    <message>
        <source>通讯监视</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>发 %1 收 %2 错 %3 超时 %4</source>
        <translation>Out %1 In %2 Bad %3 Timeout %4</translation>
    </message>
    <message>
        <source>发：已发送的请求和命令 %1</source>
        <translation>Out: requests and commands sent %1</translation>
    </message>
    <message>
        <source>收：已显示的数据表 %1</source>
        <translation>In: tables shown %1</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>超时：%1 ms 内无应答 %2</source>
        <translation>Timeout: no answer within %1 ms %2</translation>
    </message>
    <message>
        <source>应答格式错误（功能码 %1）</source>
        <translation>malformed reply (function code %1)</translation>
    </message>
    <message>
        <source>其他设备（地址 %1）的应答</source>
        <translation>reply from another device (address %1)</translation>
    </message>
    <message>
        <source>仪表拒绝：%1（异常码 %2）</source>
        <translation>refused by the meter: %1 (exception code %2)</translation>
    </message>
    <message>
        <source>应答不完整（%1 字节）</source>
        <translation>incomplete reply (%1 bytes)</translation>
    </message>
    <message>
        <source>异常 %1</source>
        <translation>Refused %1</translation>
    </message>
    <message>
        <source>错：丢弃的应答 %1（其中仪表拒绝 %2）</source>
        <translation>Bad: replies discarded %1 (refused by the meter %2)</translation>
    </message>
</context>
<context>
    <name>LogControls</name>
    <message>
        <source>记录数据</source>
        <translation>Log data</translation>
    </message>
    <message>
        <source>未记录</source>
        <translation>Not logging</translation>
    </message>
    <message>
        <source>：%1 行</source>
        <translation>: %1 lines</translation>
    </message>
    <message>
        <source>：磁盘无响应，已丢弃最早的 %1 行</source>
        <translation>: the disk is not responding, the oldest %1 lines dropped</translation>
    </message>
    <message>
        <source>，磁盘无响应时丢弃了 %1 行</source>
        <translation>, %1 dropped while the disk did not respond</translation>
    </message>
    <message>
        <source>（原文件已被删除，接着记在此文件）</source>
        <translation> (the previous file was deleted; logging goes on in this one)</translation>
    </message>
    <message>
        <source>原文件已被删除：%1</source>
        <translation>The previous file was deleted: %1</translation>
    </message>
</context>
<context>
    <name>TcpLink</name>
    <message>
        <source>网关拒绝连接</source>
        <translation>the gateway refused the connection</translation>
    </message>
    <message>
        <source>网关无应答</source>
        <translation>the gateway does not answer</translation>
    </message>
    <message>
        <source>找不到主机 %1</source>
        <translation>host %1 not found</translation>
    </message>
    <message>
        <source>连接被关闭</source>
        <translation>the connection was closed</translation>
    </message>
    <message>
        <source>网关应答无效</source>
        <translation>the gateway's answer is not Modbus TCP</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>network error</translation>
    </message>
    <message>
        <source>Modbus TCP 不能传送文本命令，请用 rtu+tcp:// 地址</source>
        <translation>Modbus TCP cannot carry text commands; use an rtu+tcp:// address</translation>
    </message>
</context>
<context>
    <name>PortSettingsDialog</name>
    <message>
        <source>端口设置</source>
        <translation>Port settings</translation>
    </message>
    <message>
        <source>COM</source>
        <translation>COM</translation>
    </message>
    <message>
        <source>设备或网络地址</source>
        <translation>Device or network address</translation>
    </message>
    <message>
        <source>串口设备路径，或网关地址：tcp://主机[:502]（Modbus TCP）、rtu+tcp://主机:端口（透传 RTU 帧）；留空为默认设备</source>
        <translation>A serial device path, or a gateway's address: tcp://host[:502] (Modbus TCP), rtu+tcp://host:port (RTU frames passed through); empty for the default device</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>测试结果</source>
        <translation>Test result</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>COM:</source>
        <translation>COM:</translation>
    </message>
    <message>
        <source>地址:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>地址无效：%1</source>
        <translation>Not a device or network address: %1</translation>
    </message>
    <message>
        <source>请输入设备或网络地址</source>
        <translation>Type a device or a network address</translation>
    </message>
    <message>
        <source>正在测试…</source>
        <translation>Testing…</translation>
    </message>
    <message>
        <source>无法打开：%1</source>
        <translation>Cannot open: %1</translation>
    </message>
    <message>
        <source>打开失败</source>
        <translation>cannot open</translation>
    </message>
    <message>
        <source>读取成功：设备 %1 已应答</source>
        <translation>Read: device %1 answered</translation>
    </message>
    <message>
        <source>应答无效</source>
        <translation>The answer was not valid</translation>
    </message>
    <message>
        <source>仪表无应答</source>
        <translation>The meter does not answer</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>（本机存在）</source>
        <translation> (present)</translation>
    </message>
    <message>
        <source>正在编辑：自动刷新已暂停，编辑结束后继续</source>
        <translation>Editing: automatic reading is paused until the edit ends</translation>
    </message>
    <message>
        <source>端口设置…</source>
        <translation>Port settings…</translation>
    </message>
    <message>
        <source>端口设置</source>
        <translation>Port settings</translation>
    </message>
    <message>
        <source>COM%1（%2）：%3</source>
        <translation>COM%1 (%2): %3</translation>
    </message>
    <message>
        <source>，%1 重试</source>
        <translation>, trying again at %1</translation>
    </message>
    <message>
        <source>COM%1 无法打开：%2</source>
        <translation>COM%1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>串口未打开：请先联机</source>
        <translation>The port is not open: connect first</translation>
    </message>
    <message>
        <source>仪表将切换到文本输出模式，Modbus 通讯会中断。继续？</source>
        <translation>The meter will switch to its text output mode, and Modbus communication will stop. Continue?</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>仪表正在发送文本（可能处于文本模式）</source>
        <translation>The meter is sending text (it may be in text mode)</translation>
    </message>
    <message>
        <source>联机</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>串口被占用</source>
        <translation>port in use</translation>
    </message>
    <message>
        <source>无访问权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>参数设置失败</source>
        <translation>line settings refused</translation>
    </message>
    <message>
        <source>打开失败</source>
        <translation>open failed</translation>
    </message>
    <message>
        <source>COM%1（%2）无法打开：%3</source>
        <translation>COM%1 (%2) cannot be opened: %3</translation>
    </message>
    <message>
        <source>COM%1（%2）连接丢失</source>
        <translation>COM%1 (%2): connection lost</translation>
    </message>
    <message>
        <source>[Quorvel]QRVL_PM2高精度仪表Modbus协议上位机控制程序v2021.9.28</source>
        <translation>[Quorvel]QRVL_PM2 High-Precision Meter Modbus Host Control Program v2021.9.28</translation>
    </message>
    <message>
        <source>读取数据</source>
        <translation>Read data</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>仪表模式切换</source>
        <translation>Switch mode</translation>
    </message>
    <message>
        <source>每隔     秒自动刷新数据</source>
        <translation>Refresh every     s</translation>
    </message>
    <message>
        <source>设备ID:</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>COM:</source>
        <translation>COM:</translation>
    </message>
    <message>
        <source>English</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>COM</source>
        <translation>COM</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>刷新周期（秒）</source>
        <translation>Refresh period (s)</translation>
    </message>
    <message>
        <source>寄存器列表</source>
        <translation>Register list</translation>
    </message>
    <message>
        <source>每隔 %1 秒自动刷新数据</source>
        <translation>Refresh every %1 s</translation>
    </message>
    <message>
        <source>仪表无应答</source>
        <translation>the meter does not answer</translation>
    </message>
    <message>
        <source>密码含有无法发送的字符</source>
        <translation>the password holds characters that cannot be sent</translation>
    </message>
    <message>
        <source>查找仪表</source>
        <translation>Find meter</translation>
    </message>
    <message>
        <source>没有空闲的 COM 编号可指向 %1</source>
        <translation>no free COM number to lead to %1</translation>
    </message>
    <message>
        <source>数据来得太快，已丢弃 %1 字节</source>
        <translation>Bytes came faster than they could be read: %1 dropped</translation>
    </message>
    <message>
        <source>第 %1 行的 %2 未写入：仪表无应答</source>
        <translation>Row %1: %2 not written: the meter did not answer</translation>
    </message>
    <message>
        <source>第 %1 行的 %2 未写入：仪表拒绝（异常码 %3）</source>
        <translation>Row %1: %2 not written: the meter refused it (exception code %3)</translation>
    </message>
    <message>
        <source>第 %1 行的 %2 未写入：应答无效</source>
        <translation>Row %1: %2 not written: the answer was not valid</translation>
    </message>
    <message>
        <source>第 %1 行未写入：设备地址须为 %2 到 %3</source>
        <translation>Row %1 not written: the device address must be %2 to %3</translation>
    </message>
    <message>
        <source>第 %1 行未写入：“%2”不是整数</source>
        <translation>Row %1 not written: &quot;%2&quot; is not a whole number</translation>
    </message>
    <message>
        <source>第 %1 行：%2 超出范围，已写入 %3</source>
        <translation>Row %1: %2 is out of range, %3 written</translation>
    </message>
    <message>
        <source>状态提示</source>
        <translation>Status note</translation>
    </message>
    <message>
        <source>设置无法保存：文件夹 %1 不可写</source>
        <translation>Settings cannot be saved: the folder %1 is not writable</translation>
    </message>
    <message>
        <source>仪表拒绝：非法功能</source>
        <translation>refused by the meter: illegal function</translation>
    </message>
    <message>
        <source>仪表拒绝：非法数据地址</source>
        <translation>refused by the meter: illegal data address</translation>
    </message>
    <message>
        <source>仪表拒绝：非法数据值</source>
        <translation>refused by the meter: illegal data value</translation>
    </message>
    <message>
        <source>仪表拒绝：从站设备故障</source>
        <translation>refused by the meter: server device failure</translation>
    </message>
    <message>
        <source>仪表拒绝：异常码 %1</source>
        <translation>refused by the meter: exception code %1</translation>
    </message>
    <message>
        <source>应答不完整（只收到 %1 字节）</source>
        <translation>incomplete reply (only %1 bytes came)</translation>
    </message>
    <message>
        <source>应答 CRC 校验错误</source>
        <translation>reply CRC error</translation>
    </message>
    <message>
        <source>收到其他设备（地址 %1）的应答</source>
        <translation>a reply from another device (address %1)</translation>
    </message>
    <message>
        <source>应答格式错误（功能码 %1）</source>
        <translation>malformed reply (function code %1)</translation>
    </message>
    <message>
        <source>应答无法识别</source>
        <translation>reply not understood</translation>
    </message>
    <message>
        <source>刷新间隔无效：请输入大于 0 的秒数（最小 0.001）</source>
        <translation>Invalid period: enter seconds above 0 (at least 0.001)</translation>
    </message>
</context>
<context>
    <name>MeasurementLog</name>
    <message>
        <source>无法打开记录文件：%1</source>
        <translation>Cannot open the log file: %1</translation>
    </message>
    <message>
        <source>无法写入记录文件：%1</source>
        <translation>Cannot write the log file: %1</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>文件超过大小限制</source>
        <translation>file size limit exceeded</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>打开的文件过多</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>同名文件过多</source>
        <translation>too many files of that name</translation>
    </message>
    <message>
        <source>输入输出错误</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>错误 %1</source>
        <translation>error %1</translation>
    </message>
    <message>
        <source>无法创建记录文件夹</source>
        <translation>Cannot create the log folder</translation>
    </message>
</context>
<context>
    <name>MonitorWindow</name>
    <message>
        <source>通讯监视</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>通讯记录</source>
        <translation>Traffic record</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Dir.</translation>
    </message>
    <message>
        <source>只看错误</source>
        <translation>Errors only</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>保存通讯记录</source>
        <translation>Save the traffic record</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>已保存：%1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>保存失败：%1</source>
        <translation>Saving failed: %1</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
</context>
<context>
    <name>PortDiscovery</name>
    <message>
        <source>本机未检测到串口</source>
        <translation>No serial ports found on this computer</translation>
    </message>
    <message>
        <source>本机串口：</source>
        <translation>Serial ports of this computer:</translation>
    </message>
    <message>
        <source>序列号 %1</source>
        <translation>serial number %1</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1：无 COM 编号指向它</source>
        <translation>%1: no COM number leads to it</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>RegisterList</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制全部</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>10进制结果</source>
        <translation>Decimal</translation>
    </message>
    <message>
        <source>所对应数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>16进制结果</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>数据地址位</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>数据备注项</source>
        <translation>Remark</translation>
    </message>
</context>
<context>
    <name>RegisterRemarks</name>
    <message>
        <source>地址:0000H 本设备地址ID号</source>
        <translation>Address:0000H Device address (ID) of this meter</translation>
    </message>
    <message>
        <source>地址:0001H 当前设置界面步骤</source>
        <translation>Address:0001H Current step of the settings screen</translation>
    </message>
    <message>
        <source>地址:0002H 高位:电压正负及小数位 低位:电流正负及小数位</source>
        <translation>Address:0002H High:voltage sign, decimals Low:current sign, decimals</translation>
    </message>
    <message>
        <source>地址:0003H 当前电压值，小数位受地址0002H高位控制</source>
        <translation>Address:0003H Voltage; decimals set by the high byte of 0002H</translation>
    </message>
    <message>
        <source>地址:0004H 当前电流值，正负及小数位受地址0002H低位控制</source>
        <translation>Address:0004H Current; sign, decimals set by the low byte of 0002H</translation>
    </message>
    <message>
        <source>地址:0005H 当前温度值 首位为1时为负温，1位小数位</source>
        <translation>Address:0005H Temperature, negative if the first digit is 1, 1 decimal</translation>
    </message>
    <message>
        <source>地址:0006H 当前功率，1位小数位</source>
        <translation>Address:0006H Power, 1 decimal</translation>
    </message>
    <message>
        <source>地址:0007H 当前剩余Ah电量 1位小数</source>
        <translation>Address:0007H Remaining charge in Ah, 1 decimal</translation>
    </message>
    <message>
        <source>地址:0008H 当前已耗Wh电能 无小数</source>
        <translation>Address:0008H Energy used in Wh, no decimals</translation>
    </message>
    <message>
        <source>地址:0009H 电池预设标称容量 1位小数</source>
        <translation>Address:0009H Nominal battery capacity, 1 decimal</translation>
    </message>
    <message>
        <source>地址:000AH 电压超过设定值自动重置电量为满电状态 1位小数</source>
        <translation>Address:000AH Above this voltage the charge resets to full, 1 decimal</translation>
    </message>
    <message>
        <source>地址:000BH 剩余电量百分比 2位小数</source>
        <translation>Address:000BH Remaining charge in percent, 2 decimals</translation>
    </message>
    <message>
        <source>地址:000CH 电压上限值 1位小数</source>
        <translation>Address:000CH Voltage upper limit, 1 decimal</translation>
    </message>
    <message>
        <source>地址:000DH 电压下限值 1位小数</source>
        <translation>Address:000DH Voltage lower limit, 1 decimal</translation>
    </message>
    <message>
        <source>地址:000EH 电流上限值 1位小数</source>
        <translation>Address:000EH Current upper limit, 1 decimal</translation>
    </message>
    <message>
        <source>地址:000FH 电流下限值 1位小数</source>
        <translation>Address:000FH Current lower limit, 1 decimal</translation>
    </message>
    <message>
        <source>地址:0010H 温度上限值 1位小数</source>
        <translation>Address:0010H Temperature upper limit, 1 decimal</translation>
    </message>
    <message>
        <source>地址:0011H 温度下限值 1位小数</source>
        <translation>Address:0011H Temperature lower limit, 1 decimal</translation>
    </message>
    <message>
        <source>地址:0012H </source>
        <translation>Address:0012H </translation>
    </message>
    <message>
        <source>地址:0013H </source>
        <translation>Address:0013H </translation>
    </message>
    <message>
        <source>地址:0014H 允许电压电流温度超出设定范围的时间</source>
        <translation>Address:0014H Time allowed for V, A or temperature out of range</translation>
    </message>
    <message>
        <source>地址:0015H 背景光自动关闭倒计时时间(电流小于以下电流值时开始计时)</source>
        <translation>Address:0015H Backlight off delay (counts while current &lt; next value)</translation>
    </message>
    <message>
        <source>地址:0016H 放电正电流超过设定值自动开启背景光 2位小数</source>
        <translation>Address:0016H Backlight on above this discharge current, 2 decimals</translation>
    </message>
    <message>
        <source>地址:0017H 电压0~10V档校准ADC值(注意:非专业人士不要修改!!!)</source>
        <translation>Address:0017H 0~10V range ADC calibration (note:leave to experts!!!)</translation>
    </message>
    <message>
        <source>地址:0018H 所匹配分流器量程大小选择(国标75mV) 1位小数</source>
        <translation>Address:0018H Rated current of the shunt (75mV standard), 1 decimal</translation>
    </message>
    <message>
        <source>地址:0019H 电流强制消零(一般不要设置) 2位小数</source>
        <translation>Address:0019H Current zero threshold (usually not set), 2 decimals</translation>
    </message>
    <message>
        <source>地址:001AH 线损补偿参数1A补偿***.**mV 2位小数</source>
        <translation>Address:001AH Line loss compensation per 1A ***.**mV, 2 decimals</translation>
    </message>
    <message>
        <source>地址:001BH 输出模式：0:HEX模式，1:TXT模式，2:Modbus模式</source>
        <translation>Address:001BH Output: 0:HEX mode, 1:TXT mode, 2:Modbus mode</translation>
    </message>
    <message>
        <source>地址:001CH 过压和过温状态：高位:过压状态,低位:过温状态</source>
        <translation>Address:001CH Alarms: high:overvoltage, low:overtemperature</translation>
    </message>
    <message>
        <source>地址:001DH 过流和JDQ输出状态：高位:过流状态、低位:JDQ输出状态</source>
        <translation>Address:001DH Alarm, relay: high:overcurrent, low:JDQ relay output</translation>
    </message>
    <message>
        <source>地址:001EH DAC01数值</source>
        <translation>Address:001EH DAC01 value</translation>
    </message>
    <message>
        <source>地址:001FH DAC02数值</source>
        <translation>Address:001FH DAC02 value</translation>
    </message>
    <message>
        <source>地址:0020H DAC03数值</source>
        <translation>Address:0020H DAC03 value</translation>
    </message>
    <message>
        <source>地址:0021H 电压10~95V档校准ADC值(注意:非专业人士不要修改!!!)</source>
        <translation>Address:0021H 10~95V range ADC calibration (note:leave to experts!!!)</translation>
    </message>
    <message>
        <source>地址:0022H 充放电循环次数 充电电流超过-1.000A且持续30秒才算1次有效充电</source>
        <translation>Address:0022H Charge cycles; one counts after 30 s beyond -1.000A</translation>
    </message>
    <message>
        <source>地址:0023H 高位：IP第1段，低位：IP第2段</source>
        <translation>Address:0023H High byte: IP part 1, low byte: IP part 2</translation>
    </message>
    <message>
        <source>地址:0024H 高位：IP第3段，低位：IP第4段</source>
        <translation>Address:0024H High byte: IP part 3, low byte: IP part 4</translation>
    </message>
    <message>
        <source>地址:0025H IP端口号</source>
        <translation>Address:0025H IP port number</translation>
    </message>
    <message>
        <source>地址:0026H 序列号：年、月</source>
        <translation>Address:0026H Serial number: year, month</translation>
    </message>
    <message>
        <source>地址:0027H 序列号：日、批号</source>
        <translation>Address:0027H Serial number: day, batch</translation>
    </message>
    <message>
        <source>地址:0028H 序列号：序列号</source>
        <translation>Address:0028H Serial number: sequence number</translation>
    </message>
    <message>
        <source>地址:0029H</source>
        <translation>Address:0029H</translation>
    </message>
</context>
<context>
    <name>RestoreDialog</name>
    <message>
        <source>恢复参数</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>文件：%1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>注意：此文件来自另一台仪表（文件中序列号 %1，当前仪表序列号 %2）。</source>
        <translation>Note: this file comes from another meter (serial number %1 in the file, %2 on this meter).</translation>
    </message>
    <message>
        <source>注意：文件中没有序列号，无法确认它来自这台仪表。</source>
        <translation>Note: the file holds no serial number, so it cannot be told whether it comes from this meter.</translation>
    </message>
    <message>
        <source>寄存器对比</source>
        <translation>Registers compared</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remark</translation>
    </message>
    <message>
        <source>当前值</source>
        <translation>Value now</translation>
    </message>
    <message>
        <source>文件中的值</source>
        <translation>Value in file</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>校准值：非专业人士不要修改</source>
        <translation>calibration value: for experts only</translation>
    </message>
    <message>
        <source>测量值或状态：由仪表自己更新</source>
        <translation>reading or state: the meter updates it itself</translation>
    </message>
    <message>
        <source>写入进度</source>
        <translation>Write progress</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>没有勾选要写入的寄存器。</source>
        <translation>No register is ticked for writing.</translation>
    </message>
    <message>
        <source>未尝试</source>
        <translation>not tried</translation>
    </message>
    <message>
        <source>正在写入…</source>
        <translation>writing…</translation>
    </message>
    <message>
        <source>已写入并核对：%1（按写入上限截取）</source>
        <translation>written and verified: %1 (clamped to the write limit)</translation>
    </message>
    <message>
        <source>已写入并核对：%1</source>
        <translation>written and verified: %1</translation>
    </message>
    <message>
        <source>失败：未联机</source>
        <translation>failed: not connected</translation>
    </message>
    <message>
        <source>失败：仪表无应答</source>
        <translation>failed: the meter does not answer</translation>
    </message>
    <message>
        <source>失败：仪表拒绝（异常码 %1）</source>
        <translation>failed: refused by the meter (exception code %1)</translation>
    </message>
    <message>
        <source>失败：应答无效</source>
        <translation>failed: invalid reply</translation>
    </message>
    <message>
        <source>失败：已写入 %1，读回时仪表无应答</source>
        <translation>failed: %1 written, no answer to the read-back</translation>
    </message>
    <message>
        <source>失败：写入 %1，读回 %2</source>
        <translation>failed: %1 written, %2 read back</translation>
    </message>
    <message>
        <source>寄存器 %1：%2。</source>
        <translation>Register %1: %2.</translation>
    </message>
    <message>
        <source>已写入并核对 %1 个寄存器。</source>
        <translation>%1 registers written and verified.</translation>
    </message>
    <message>
        <source>已停止，%1 个未尝试。</source>
        <translation>Stopped, %1 not tried.</translation>
    </message>
    <message>
        <source>%1 个未尝试。</source>
        <translation>%1 not tried.</translation>
    </message>
    <message>
        <source>设备地址：最后写入；写入后仪表改用新地址，设备ID随之改变</source>
        <translation>device address: written last; the meter then answers at the new address and the device ID follows</translation>
    </message>
    <message>
        <source>输出模式：离开Modbus模式会断开通讯；在设备地址之前、其余寄存器之后写入</source>
        <translation>output mode: leaving Modbus mode cuts the link; written after the others, before the device address</translation>
    </message>
    <message>
        <source>仪表无应答，未写入任何寄存器。</source>
        <translation>The meter does not answer; no register was written.</translation>
    </message>
    <message>
        <source>设备地址：文件中的 %1 不是 1 到 247 的地址，不能写入</source>
        <translation>device address: %1 in the file is not an address from 1 to 247 and cannot be written</translation>
    </message>
    <message>
        <source>序列号（寄存器 38–40）</source>
        <translation>serial number (registers 38–40)</translation>
    </message>
    <message>
        <source>IP 地址（寄存器 35–36）</source>
        <translation>IP address (registers 35–36)</translation>
    </message>
    <message>
        <source>IP 端口号（寄存器 37）</source>
        <translation>IP port (register 37)</translation>
    </message>
    <message>
        <source>与当前仪表不同：%1。这些寄存器不会默认勾选。</source>
        <translation>Different from this meter: %1. These registers are not ticked by default.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>超过写入上限：将写入 %1（原始值 %2）</source>
        <translation>above the write limit: %1 will be written (raw value %2)</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>设备地址：文件中的 %1 超过写入上限 %2，不能写入</source>
        <translation>device address: %1 in the file is above the write limit %2 and cannot be written</translation>
    </message>
    <message>
        <source>序列号：标识这台仪表，确定要复制时才勾选</source>
        <translation>serial number: identifies this meter; tick it only if you mean to copy it</translation>
    </message>
    <message>
        <source>网络地址和端口：标识这台仪表，确定要复制时才勾选</source>
        <translation>network address and port: identify this meter; tick only if you mean to copy them</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>设置文件 %1 有无法读取的内容，且无法另存；部分设置未能读出</source>
        <translation>The settings file %1 has unreadable content and could not be set aside; some settings were not read</translation>
    </message>
    <message>
        <source>设置文件有无法读取的内容，原文件已另存为 %1，可读的设置已保留</source>
        <translation>The settings file had unreadable content; the original was kept as %1 and the readable settings were kept</translation>
    </message>
</context>
<context>
    <name>StatusNotes</name>
    <message>
        <source>故障（%1）：%2</source>
        <translation>Fault (%1): %2</translation>
    </message>
    <message>
        <source>正常，上一帧数据 %1</source>
        <translation>Working, last table %1</translation>
    </message>
    <message>
        <source>最近故障（%1）：%2</source>
        <translation>Last fault (%1): %2</translation>
    </message>
    <message>
        <source>已丢弃 %1 帧</source>
        <translation>%1 replies discarded</translation>
    </message>
    <message>
        <source>数据已过时</source>
        <translation>Table out of date</translation>
    </message>
    <message>
        <source>上一帧数据：%1</source>
        <translation>Last table: %1</translation>
    </message>
    <message>
        <source>状态提示</source>
        <translation>Status note</translation>
    </message>
</context>
<context>
    <name>TrafficModel</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Dir.</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
</context>
<context>
    <name>TrendControls</name>
    <message>
        <source>趋势图</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>趋势图无法打开：它的模块未能载入。</source>
        <translation>The trend window cannot open: its module could not be loaded.</translation>
    </message>
</context>
<context>
    <name>FeatureModule</name>
    <message>
        <source>找不到 %1</source>
        <translation>%1 is missing</translation>
    </message>
    <message>
        <source>%1 不是所需的模块</source>
        <translation>%1 is not the module needed</translation>
    </message>
</context>
<context>
    <name>TrendStrip</name>
    <message>
        <source>无数据</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>最新</source>
        <translation>latest</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>max</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>mean</translation>
    </message>
    <message>
        <source>%1%2</source>
        <extracomment>A readout&apos;s name: the quantity, then which reading (&quot;电压最新&quot;).</extracomment>
        <translation>%1 %2</translation>
    </message>
</context>
<context>
    <name>TrendWindow</name>
    <message>
        <source>仪表选择</source>
        <translation>Meter</translation>
    </message>
    <message>
        <source>设备 %1</source>
        <translation>Device %1</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>1分钟</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>10分钟</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>1小时</source>
        <translation>1 h</translation>
    </message>
    <message>
        <source>8小时</source>
        <translation>8 h</translation>
    </message>
    <message>
        <source>24小时</source>
        <translation>24 h</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>时间范围</source>
        <translation>Time span</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>光标处读数</source>
        <translation>Reading under the cursor</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>无数据</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG pictures (*.png)</translation>
    </message>
    <message>
        <source>图片已保存：%1</source>
        <translation>Picture saved: %1</translation>
    </message>
    <message>
        <source>无法保存图片：%1</source>
        <translation>Cannot save the picture: %1</translation>
    </message>
    <message>
        <source>无法保存图片：%1（%2）</source>
        <translation>Cannot save the picture: %1 (%2)</translation>
    </message>
    <message>
        <source>保存结果</source>
        <translation>Save result</translation>
    </message>
</context>
<context>
    <name>CliLog</name>
    <message>
        <source>%1 已重新连接</source>
        <translation>%1 connected again</translation>
    </message>
    <message>
        <source>%1：%2，%3 重试</source>
        <translation>%1: %2, trying again at %3</translation>
    </message>
    <message>
        <source>%1 %2 次</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 ms 内无应答</source>
        <translation>no answer within %1 ms</translation>
    </message>
    <message>
        <source>%1 已断开，每秒重试打开</source>
        <translation>%1 went away; trying to open it again every second</translation>
    </message>
    <message>
        <source>%1 已重新打开</source>
        <translation>%1 is open again</translation>
    </message>
    <message>
        <source>%1 帧，%2 张数据表，%3</source>
        <translation>%1 frames, %2 tables, %3</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>--output 和 --folder 只能选一个</source>
        <translation>Give either --output or --folder, not both</translation>
    </message>
    <message>
        <source>--output 需要文件名</source>
        <translation>--output needs a file name</translation>
    </message>
    <message>
        <source>仪表没有发来任何数据表</source>
        <translation>The meter sent no table</translation>
    </message>
    <message>
        <source>写入此文件（已有的会被替换），- 为标准输出</source>
        <translation>Write to this file (replaced if it exists); - for stdout</translation>
    </message>
    <message>
        <source>周期无效：%1（秒数，至少 0.001，或 0）</source>
        <translation>Invalid period: %1 (seconds, at least 0.001, or 0)</translation>
    </message>
    <message>
        <source>在此文件夹中新建一个按时间命名的文件（默认：窗口的记录文件夹）</source>
        <translation>Make a new file named after the time in this folder (default: the window's log folder)</translation>
    </message>
    <message>
        <source>多余的参数：%1</source>
        <translation>Unexpected arguments: %1</translation>
    </message>
    <message>
        <source>已写 %1 行，%2 秒，%3</source>
        <translation>%1 lines written in %2 s, %3</translation>
    </message>
    <message>
        <source>已写 %1 行，%2 表/秒，%3</source>
        <translation>%1 lines written, %2 tables/s, %3</translation>
    </message>
    <message>
        <source>按周期读取 42 个寄存器，每张数据表写成 CSV 文件的一行，格式与窗口的记录相同。</source>
        <translation>Reads the 42 registers periodically and writes each table as one line of a CSV file, in the format of the window's log.</translation>
    </message>
    <message>
        <source>按周期读取，把线路上的每一帧打印成一行：时间、方向、设备、十六进制字节、含义（与通讯监视相同）。</source>
        <translation>Reads periodically and prints every frame on the line as one line: time, direction, device, bytes in hex, meaning (as the traffic monitor shows them).</translation>
    </message>
    <message>
        <source>无故障</source>
        <translation>no faults</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法创建 %1：%2</source>
        <translation>Cannot create %1: %2</translation>
    </message>
    <message>
        <source>时长无效：%1（大于 0 的秒数）</source>
        <translation>Invalid duration: %1 (seconds, more than 0)</translation>
    </message>
    <message>
        <source>每隔多少秒读取一次，可带小数（默认 1；0 为一次接一次，按线路的速度）</source>
        <translation>Seconds between reads, decimals allowed (default 1; 0 reads back to back at the line's pace)</translation>
    </message>
    <message>
        <source>端口断开</source>
        <translation>port lost</translation>
    </message>
    <message>
        <source>记录到 %1</source>
        <translation>Logging to %1</translation>
    </message>
    <message>
        <source>运行多少秒后停止（默认直到 Ctrl+C 或 SIGTERM）</source>
        <translation>Stop after this many seconds (default: at Ctrl+C or SIGTERM)</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>CliCommands</name>
    <message>
        <source>读取一次全部寄存器</source>
        <translation>Read all registers once</translation>
    </message>
    <message>
        <source>按周期读取并记录到 CSV 文件</source>
        <translation>Read periodically and log to a CSV file</translation>
    </message>
    <message>
        <source>写入一个寄存器并读回</source>
        <translation>Write one register and read it back</translation>
    </message>
    <message>
        <source>查找仪表：端口、波特率和设备 ID</source>
        <translation>Find the meter: port, baud rate and device ID</translation>
    </message>
    <message>
        <source>列出本机的串口和映射到它们的 COM 编号</source>
        <translation>List this machine's serial ports and the COM numbers mapped to them</translation>
    </message>
    <message>
        <source>把仪表的参数保存到文件</source>
        <translation>Save the meter's settings to a file</translation>
    </message>
    <message>
        <source>从文件恢复仪表的参数</source>
        <translation>Restore the meter's settings from a file</translation>
    </message>
    <message>
        <source>按周期读取并打印线路上的每一帧</source>
        <translation>Read periodically and print every frame on the line</translation>
    </message>
</context>
<context>
    <name>CliLine</name>
    <message>
        <source>设备 ID，1 到 247（默认 1）；多个仪表依次读取：1,2,5-8</source>
        <translation>device ID, 1 to 247 (default 1); several meters are read in turn: 1,2,5-8</translation>
    </message>
    <message>
        <source>设备 ID 须为 1 到 247，多个用逗号或范围：%1</source>
        <translation>the device ID must be 1 to 247, several separated by commas or given as ranges: %1</translation>
    </message>
    <message>
        <source>设备 %1：%2</source>
        <translation>Device %1: %2</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>串口被占用</source>
        <translation>the port is busy</translation>
    </message>
    <message>
        <source>无访问权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>参数设置失败</source>
        <translation>the port settings were refused</translation>
    </message>
    <message>
        <source>打开失败</source>
        <translation>cannot open</translation>
    </message>
    <message>
        <source>端口：COM 编号（3 或 COM3，按设置中的 [ports] 映射）、设备路径或网关地址（tcp://主机[:502]、rtu+tcp://主机:端口）</source>
        <translation>Port: a COM number (3 or COM3, through [ports] in the settings), a device path or a gateway address (tcp://host[:502], rtu+tcp://host:port)</translation>
    </message>
    <message>
        <source>波特率（默认 9600）</source>
        <translation>Baud rate (default 9600)</translation>
    </message>
    <message>
        <source>设备 ID，1 到 247（默认 1）</source>
        <translation>Device ID, 1 to 247 (default 1)</translation>
    </message>
    <message>
        <source>等待应答的毫秒数（默认 1000）</source>
        <translation>Milliseconds to wait for an answer (default 1000)</translation>
    </message>
    <message>
        <source>网络端口尚不支持：%1</source>
        <translation>Network ports are not supported yet: %1</translation>
    </message>
    <message>
        <source>端口无效：%1</source>
        <translation>Invalid port: %1</translation>
    </message>
    <message>
        <source>波特率无效：%1</source>
        <translation>Invalid baud rate: %1</translation>
    </message>
    <message>
        <source>设备 ID 须为 1 到 247：%1</source>
        <translation>The device ID must be 1 to 247: %1</translation>
    </message>
    <message>
        <source>超时无效：%1</source>
        <translation>Invalid timeout: %1</translation>
    </message>
    <message>
        <source>%1 无法打开：%2</source>
        <translation>%1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>仪表拒绝读取：异常码 %1</source>
        <translation>The meter refused the read: exception code %1</translation>
    </message>
    <message>
        <source>仪表无应答（%1 ms）</source>
        <translation>No answer from the meter (%1 ms)</translation>
    </message>
    <message>
        <source>应答无效（%1）</source>
        <translation>Invalid answer (%1)</translation>
    </message>
</context>
<context>
    <name>CliOutput</name>
    <message>
        <source>仪表拒绝：异常码 %1</source>
        <translation>refused by the meter: exception code %1</translation>
    </message>
    <message>
        <source>应答不完整（只收到 %1 字节）</source>
        <translation>incomplete answer (only %1 bytes)</translation>
    </message>
    <message>
        <source>应答 CRC 校验错误</source>
        <translation>CRC error in the answer</translation>
    </message>
    <message>
        <source>收到其他设备（地址 %1）的应答</source>
        <translation>an answer from another device (address %1)</translation>
    </message>
    <message>
        <source>应答格式错误（功能码 %1）</source>
        <translation>malformed answer (function code %1)</translation>
    </message>
    <message>
        <source>应答无法识别</source>
        <translation>unrecognised answer</translation>
    </message>
</context>
<context>
    <name>CliMain</name>
    <message>
        <source>用法：meterhost-cli 命令 [选项]

命令：
</source>
        <translation>Usage: meterhost-cli COMMAND [OPTIONS]

Commands:
</translation>
    </message>
    <message>
        <source>
每个命令的选项：meterhost-cli 命令 --help

</source>
        <translation>
Options of each command: meterhost-cli COMMAND --help

</translation>
    </message>
    <message>
        <source>未知的命令：%1</source>
        <translation>Unknown command: %1</translation>
    </message>
</context>
<context>
    <name>CliRead</name>
    <message>
        <source>设备 %1</source>
        <translation>Device %1</translation>
    </message>
    <message>
        <source>读取一次 42 个寄存器并打印。</source>
        <translation>Reads the 42 registers once and prints them.</translation>
    </message>
    <message>
        <source>输出格式：table、json 或 csv（终端上默认 table，否则 json）</source>
        <translation>Output format: table, json or csv (default: table on a terminal, else json)</translation>
    </message>
</context>
<context>
    <name>Usage</name>
    <message>
        <source>退出码：
  0  成功
  1  用法错误或数值被拒绝
  2  端口无法打开（不存在、被占用或无权限）
  3  仪表无应答，或只收到无效的应答
  4  仪表拒绝（异常应答）或读回的值不同
  5  文件无法读取或写入
  6  log --exit-on-alarm：出现报警</source>
        <translation>Exit codes:
  0  success
  1  bad usage or a refused value
  2  the port cannot be opened (missing, busy or not allowed)
  3  no answer from the meter, or only invalid answers
  4  the meter refused (exception reply) or a value read back differed
  5  a file could not be read or written
  6  log --exit-on-alarm: an alarm was raised</translation>
    </message>
    <message>
        <source>未知的格式：%1</source>
        <translation>Unknown format: %1</translation>
    </message>
</context>
<context>
    <name>CliPorts</name>
    <message>
        <source>序列号 %1</source>
        <translation>serial number %1</translation>
    </message>
    <message>
        <source>不存在</source>
        <translation>not present</translation>
    </message>
    <message>
        <source>%1  ← 无 COM 编号</source>
        <translation>%1  ← no COM number</translation>
    </message>
    <message>
        <source>列出本机的串口，每个一行：设备、稳定的 /dev/serial/by-id 路径（若有）、描述，
以及指向它的 COM 编号；再列出设置中映射到其他设备的 COM 编号。</source>
        <translation>Lists this machine's serial ports, one a line: the device, its stable
/dev/serial/by-id path (where it has one), what it is, and the COM numbers
that lead to it; then the COM numbers the settings map to other devices.</translation>
    </message>
    <message>
        <source>输出格式：table 或 json（终端上默认 table，否则 json）</source>
        <translation>Output format: table or json (default: table on a terminal, else json)</translation>
    </message>
    <message>
        <source>多余的参数：%1</source>
        <translation>Unexpected arguments: %1</translation>
    </message>
    <message>
        <source>本机未检测到串口，设置中也没有映射的 COM 编号</source>
        <translation>No serial port found on this machine, and no COM number mapped in the settings</translation>
    </message>
</context>
<context>
    <name>CliScan</name>
    <message>
        <source>仪表</source>
        <translation>meter</translation>
    </message>
    <message>
        <source>Modbus 设备，不是本仪表的应答</source>
        <translation>Modbus device, not this meter's reply</translation>
    </message>
    <message>
        <source>异常应答，代码 %1</source>
        <translation>exception reply, code %1</translation>
    </message>
    <message>
        <source>已被占用</source>
        <translation>in use</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>串口被占用</source>
        <translation>the port is busy</translation>
    </message>
    <message>
        <source>无访问权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>参数设置失败</source>
        <translation>the port settings were refused</translation>
    </message>
    <message>
        <source>打开失败</source>
        <translation>cannot open</translation>
    </message>
    <message>
        <source>查找仪表：各端口同时查找；在每个端口上，对每个设备 ID 依次试每个波特率，各发一次读取请求。
找到的写在标准输出，每个一行：端口、波特率、设备 ID、应答的是什么、序列号。
进度（终端上）和跳过的端口写在标准错误。找到时退出码为 0，未找到为 3，
没有一个端口能打开时为 2。</source>
        <translation>Finds the meter: all ports at once; on each port, for each device ID, tries
every baud rate with one read request. Finds go to stdout, one a line: port, baud rate, device ID,
what answered, serial number. Progress (on a terminal) and skipped ports go to
stderr. The exit code is 0 when something was found, 3 when nothing, 2 when no
port could be opened.</translation>
    </message>
    <message>
        <source>要查找的端口，以逗号分隔：COM 编号（3 或 COM3）或设备路径（默认：本机的每个串口和设置中映射的每个 COM 编号）</source>
        <translation>Ports to scan, comma-separated: COM numbers (3 or COM3) or device paths (default: every serial port present and every COM number mapped in the settings)</translation>
    </message>
    <message>
        <source>要试的波特率，以逗号分隔（默认 9600,2400,4800,14400,19200,38400,115200）</source>
        <translation>Baud rates to try, comma-separated (default 9600,2400,4800,14400,19200,38400,115200)</translation>
    </message>
    <message>
        <source>设备 ID 范围 FROM-TO 或一个 ID（默认 1-247）</source>
        <translation>Device IDs, a range FROM-TO or one ID (default 1-247)</translation>
    </message>
    <message>
        <source>找到后继续查找其余组合</source>
        <translation>Go on after a find with the other combinations</translation>
    </message>
    <message>
        <source>每次多等 %1 毫秒，给应答慢的仪表</source>
        <translation>Wait %1 ms longer each time, for a meter that answers late</translation>
    </message>
    <message>
        <source>输出格式：table 或 json（终端上默认 table，否则 json）</source>
        <translation>Output format: table or json (default: table on a terminal, else json)</translation>
    </message>
    <message>
        <source>多余的参数：%1</source>
        <translation>Unexpected arguments: %1</translation>
    </message>
    <message>
        <source>端口无效：%1</source>
        <translation>Invalid port: %1</translation>
    </message>
    <message>
        <source>本机未检测到串口，设置中也没有映射的 COM 编号</source>
        <translation>No serial port found on this machine, and no COM number mapped in the settings</translation>
    </message>
    <message>
        <source>波特率无效：%1</source>
        <translation>Invalid baud rate: %1</translation>
    </message>
    <message>
        <source>设备 ID 范围须在 1 到 247 之内，如 1-247：%1</source>
        <translation>The device IDs must lie within 1 to 247, as in 1-247: %1</translation>
    </message>
    <message>
        <source>正在尝试 %1，%2 波特，设备 ID %3（%4/%5），剩余约 %6</source>
        <translation>Trying %1, %2 baud, device ID %3 (%4/%5), about %6 left</translation>
    </message>
    <message>
        <source>%1，%2 波特，设备 ID %3：有应答，但再读一次无应答（多半是对另一波特率的请求迟到的应答）</source>
        <translation>%1, %2 baud, device ID %3: an answer, but none to a second read (most likely a late answer to a request at another rate)</translation>
    </message>
    <message>
        <source>%1：%2，已跳过</source>
        <translation>%1: %2, skipped</translation>
    </message>
    <message>
        <source>没有可查找的组合</source>
        <translation>Nothing to scan</translation>
    </message>
    <message>
        <source>有 %1 次收到了数据，但不是所问地址的有效应答（波特率不对、地址不同或校验错误）</source>
        <translation>%1 times bytes came that were no valid answer from the address asked (wrong baud rate, another address or a CRC error)</translation>
    </message>
    <message>
        <source>查找完成，找到 %1 个</source>
        <translation>Scan complete, %1 found</translation>
    </message>
    <message>
        <source>查找完成，未找到仪表</source>
        <translation>Scan complete, no meter found</translation>
    </message>
    <message>
        <source>已停止，找到 %1 个</source>
        <translation>Stopped, %1 found</translation>
    </message>
    <message>
        <source>%1 在查找中断开（适配器被拔出？），查找已结束</source>
        <translation>%1 went away during the scan (adapter unplugged?); the scan ended</translation>
    </message>
    <message>
        <source>%1 在查找中断开（适配器被拔出？），其余端口继续查找</source>
        <translation>%1 went away during the scan (adapter unplugged?); the other ports go on</translation>
    </message>
</context>
<context>
    <name>CliWrite</name>
    <message>
        <source>写入一个寄存器并读回，打印旧值和新值（原始值和表格中的显示）。
VALUE 是原始值（两位小数的寄存器写 1200 即 12.00），须为十进制整数；
超过寄存器写入上限时写入上限并给出警告。寄存器 0 是仪表的设备地址，
只接受 1 到 247，写入后仪表改用新地址。负数放在 -- 之后：write -- 13 -5。</source>
        <translation>Writes one register and reads it back; prints the old and the new value (raw and as the table shows it).
VALUE is the raw value (1200 for 12.00 on a register with two decimals), a whole decimal number;
a value above the register&apos;s write limit is written as the limit, with a warning. Register 0 is the meter&apos;s device address
and takes 1 to 247 only; the meter answers at the new address afterwards. A negative value goes after --: write -- 13 -5.</translation>
    </message>
    <message>
        <source>寄存器地址：0 到 41（或 0x0000 到 0x0029）</source>
        <translation>register address: 0 to 41 (or 0x0000 to 0x0029)</translation>
    </message>
    <message>
        <source>要写入的原始值</source>
        <translation>raw value to write</translation>
    </message>
    <message>
        <source>需要两个参数：寄存器和值</source>
        <translation>Two arguments are needed: the register and the value</translation>
    </message>
    <message>
        <source>寄存器须为 0 到 %1：%2</source>
        <translation>The register must be 0 to %1: %2</translation>
    </message>
    <message>
        <source>未写入：寄存器 0 是设备地址，须为 %1 到 %2：%3</source>
        <translation>Not written: register 0 is the device address and must be %1 to %2: %3</translation>
    </message>
    <message>
        <source>未写入：“%1”不是十进制整数</source>
        <translation>Not written: &quot;%1&quot; is not a whole decimal number</translation>
    </message>
    <message>
        <source>警告：%1 超出寄存器 %2 的范围（0 到 %3），写入 %4</source>
        <translation>Warning: %1 is out of range for register %2 (0 to %3); writing %4</translation>
    </message>
    <message>
        <source>未写入：仪表无应答</source>
        <translation>Not written: the meter does not answer</translation>
    </message>
    <message>
        <source>旧值  %1</source>
        <translation>old  %1</translation>
    </message>
    <message>
        <source>新值  %1</source>
        <translation>new  %1</translation>
    </message>
    <message>
        <source>寄存器 %1：%2</source>
        <translation>register %1: %2</translation>
    </message>
    <message>
        <source>仪表的设备地址现在是 %1：以后请用 --id %1</source>
        <translation>The meter&apos;s device address is now %1: use --id %1 from now on</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>未尝试</source>
        <translation>not tried</translation>
    </message>
    <message>
        <source>已写入并核对：%1（按写入上限截取）</source>
        <translation>written and verified: %1 (clamped to the write limit)</translation>
    </message>
    <message>
        <source>已写入并核对：%1</source>
        <translation>written and verified: %1</translation>
    </message>
    <message>
        <source>失败：端口已关闭</source>
        <translation>failed: the port was closed</translation>
    </message>
    <message>
        <source>失败：%1 未写入，仪表无应答</source>
        <translation>failed: %1 not written, the meter does not answer</translation>
    </message>
    <message>
        <source>失败：%1 未写入，仪表拒绝（异常码 %2）</source>
        <translation>failed: %1 not written, the meter refused it (exception code %2)</translation>
    </message>
    <message>
        <source>失败：%1 未写入，应答无效</source>
        <translation>failed: %1 not written, invalid answer</translation>
    </message>
    <message>
        <source>失败：已写入 %1，读回时仪表无应答</source>
        <translation>failed: %1 written, no answer to the read-back</translation>
    </message>
    <message>
        <source>失败：写入 %1，读回 %2</source>
        <translation>failed: wrote %1, read back %2</translation>
    </message>
</context>
<context>
    <name>CliBackup</name>
    <message>
        <source>重新读取仪表的 42 个寄存器，按窗口“备份参数”的格式（UTF-8 CSV）保存到 FILE。
文件先写到临时文件，成功后才替换 FILE：失败时原有的 FILE 保持不变。
FILE 为 - 时写到标准输出。</source>
        <translation>Reads the meter&apos;s 42 registers afresh and saves them to FILE in the window&apos;s backup format (UTF-8 CSV).
The file is written to a temporary file first and only then put in place: a save that fails keeps an existing FILE as it was.
FILE - writes to standard output.</translation>
    </message>
    <message>
        <source>保存到的文件，或 -（标准输出）</source>
        <translation>file to save to, or - (standard output)</translation>
    </message>
    <message>
        <source>需要一个参数：保存到的文件（或 -）</source>
        <translation>One argument is needed: the file to save to (or -)</translation>
    </message>
    <message>
        <source>寄存器备份 %1 设备ID %2 端口 %3 序列号 %4</source>
        <translation>Register backup %1 device ID %2 port %3 serial number %4</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Remark</translation>
    </message>
    <message>
        <source>原始值</source>
        <translation>Raw value</translation>
    </message>
    <message>
        <source>显示值</source>
        <translation>Shown value</translation>
    </message>
    <message>
        <source>写入上限</source>
        <translation>Write limit</translation>
    </message>
    <message>
        <source>备份失败：无法写到标准输出。</source>
        <translation>Backup failed: cannot write to standard output.</translation>
    </message>
    <message>
        <source>备份失败：%1 无法保存（%2）。</source>
        <translation>Backup failed: %1 cannot be saved (%2).</translation>
    </message>
    <message>
        <source>已备份 %1 个寄存器到 %2。</source>
        <translation>Backed up %1 registers to %2.</translation>
    </message>
</context>
<context>
    <name>CliRestore</name>
    <message>
        <source>设备地址：最后写入，写入后仪表改用新地址</source>
        <translation>device address: written last; the meter answers at the new address afterwards</translation>
    </message>
    <message>
        <source>输出模式：离开 Modbus 模式会断开通讯；在设备地址之前、其余寄存器之后写入</source>
        <translation>output mode: leaving Modbus mode cuts the link; written after the other registers, before the device address</translation>
    </message>
    <message>
        <source>校准值：非专业人士不要修改</source>
        <translation>calibration value: leave to experts</translation>
    </message>
    <message>
        <source>测量值或状态：由仪表自己更新</source>
        <translation>reading or state: the meter keeps it up to date itself</translation>
    </message>
    <message>
        <source>序列号：标识这台仪表</source>
        <translation>serial number: identifies this meter</translation>
    </message>
    <message>
        <source>网络地址和端口：标识这台仪表</source>
        <translation>network address and port: identify this meter</translation>
    </message>
    <message>
        <source>写入这 %1 个寄存器？[y/N] </source>
        <translation>Write these %1 registers? [y/N] </translation>
    </message>
    <message>
        <source>从“备份参数”保存的文件恢复仪表的参数。
先检查整个文件（每行五列，地址 0 到 41 各至多一次，原始值为 0 到 65535 的整数），
再读取仪表，打印计划：每个寄存器的当前值、文件中的值、将写入的值，以及不写入的原因。
与仪表不同的寄存器才写入（按写入上限截取），一次一个，每个写入后读回核对；
第一个失败的寄存器结束写入。只有加 --yes（或在终端上回答 y）才写入。
窗口默认不勾选的寄存器只在用 --include 指名时写入：设备地址 0（最后写入）、
输出模式 27、校准值 23 和 33、仪表自己更新的测量值和状态（1 到 8、11、28、29、34）、
仪表的标识 35 到 40（IP 地址、端口、序列号）。
文件无法读取时退出码为 5；文件未通过检查时打印行号和原因，退出码为 1，不写入任何寄存器。
未加 --yes 且未确认时退出码为 1。</source>
        <translation>Restores the meter&apos;s settings from a file saved by a backup.
The whole file is checked first (five columns a line, addresses 0 to 41 at most once each, raw values whole numbers from 0 to 65535),
then the meter is read and the plan printed: each register&apos;s value now, its value in the file, what will be written, and why a register is left out.
Only registers that differ from the meter are written (clamped to the write limit), one at a time, each read back before the next;
the first that fails ends the run. Nothing is written without --yes (or &quot;y&quot; typed on a terminal).
The registers the window leaves unticked are written only when named with --include: the device address 0 (written last),
the output mode 27, the calibration values 23 and 33, the readings and states the meter keeps itself (1 to 8, 11, 28, 29, 34),
the meter&apos;s identity 35 to 40 (IP address, port, serial number).
A file that cannot be read exits with 5; a file that fails the check is refused with its line and the reason, exit code 1, and nothing is written.
Without --yes and no confirmation the exit code is 1.</translation>
    </message>
    <message>
        <source>参数文件（CSV）</source>
        <translation>settings file (CSV)</translation>
    </message>
    <message>
        <source>不再询问，直接写入</source>
        <translation>write without asking</translation>
    </message>
    <message>
        <source>只打印计划，不写入</source>
        <translation>print the plan only, write nothing</translation>
    </message>
    <message>
        <source>也写入这些默认不写入的寄存器（逗号分隔，可重复）</source>
        <translation>also write these registers that are left out by default (comma-separated, may be repeated)</translation>
    </message>
    <message>
        <source>需要一个参数：参数文件</source>
        <translation>One argument is needed: the settings file</translation>
    </message>
    <message>
        <source>--include 的寄存器须为 0 到 %1：%2</source>
        <translation>The registers of --include must be 0 to %1: %2</translation>
    </message>
    <message>
        <source>无法恢复：找不到 %1。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 not found. No register written.</translation>
    </message>
    <message>
        <source>无法恢复：%1 不是普通文件（而是文件夹、设备或管道）。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 is not a regular file (but a folder, a device or a pipe). No register written.</translation>
    </message>
    <message>
        <source>无法恢复：%1 不是参数文件（过大）。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 is not a settings file (too large). No register written.</translation>
    </message>
    <message>
        <source>无法恢复：%1 打不开（%2）。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 cannot be opened (%2). No register written.</translation>
    </message>
    <message>
        <source>无法恢复：%1 第 %2 行：%3。未写入任何寄存器。</source>
        <translation>Cannot restore: %1 line %2: %3. No register written.</translation>
    </message>
    <message>
        <source>--include %1：文件中没有寄存器 %1</source>
        <translation>--include %1: the file has no register %1</translation>
    </message>
    <message>
        <source>注意：此文件来自另一台仪表（文件中序列号 %1，当前仪表序列号 %2）。</source>
        <translation>Note: this file comes from another meter (serial number %1 in the file, %2 on this meter).</translation>
    </message>
    <message>
        <source>注意：文件中没有序列号，无法确认它来自这台仪表。</source>
        <translation>Note: the file holds no serial number; it cannot be told whether it comes from this meter.</translation>
    </message>
    <message>
        <source>与仪表相同</source>
        <translation>as on the meter</translation>
    </message>
    <message>
        <source>设备地址：文件中的 %1 超过写入上限 %2，不能写入</source>
        <translation>device address: %1 in the file is above the write limit %2 and cannot be written</translation>
    </message>
    <message>
        <source>设备地址：文件中的 %1 不是 1 到 247 的地址，不能写入</source>
        <translation>device address: %1 in the file is not an address from 1 to 247 and cannot be written</translation>
    </message>
    <message>
        <source>超过写入上限 %1</source>
        <translation>above the write limit %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>%1；用 --include %2 写入</source>
        <translation>%1; written with --include %2</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>当前值</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>文件中的值</source>
        <translation>In the file</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>没有要写入的寄存器：仪表中的值与文件相同（或只在默认不写入的寄存器上不同）。</source>
        <translation>Nothing to write: the meter holds the file&apos;s values (or differs only in registers left out by default).</translation>
    </message>
    <message>
        <source>试运行：将写入 %1 个寄存器，未写入任何寄存器。</source>
        <translation>Dry run: %1 registers would be written; none was.</translation>
    </message>
    <message>
        <source>未写入任何寄存器：要写入请加 --yes（只看计划用 --dry-run）。</source>
        <translation>No register written: add --yes to write (--dry-run for the plan only).</translation>
    </message>
    <message>
        <source>寄存器 %1：%2</source>
        <translation>register %1: %2</translation>
    </message>
    <message>
        <source>仪表无应答，未写入任何寄存器。</source>
        <translation>The meter does not answer; no register written.</translation>
    </message>
    <message>
        <source>已写入并核对 %1 个寄存器，共 %2 个。</source>
        <translation>Written and verified %1 of %2 registers.</translation>
    </message>
    <message>
        <source>仪表的设备地址现在是 %1：以后请用 --id %1</source>
        <translation>The meter&apos;s device address is now %1: use --id %1 from now on</translation>
    </message>
</context>
<context>
    <name>FileSave</name>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
</context>
<context>
    <name>AlarmTexts</name>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>剩余容量</source>
        <translation>Remaining capacity</translation>
    </message>
    <message>
        <source>剩余电量</source>
        <translation>State of charge</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>恢复应答</source>
        <translation>Answering again</translation>
    </message>
    <message>
        <source>%1低于 %2：%3</source>
        <translation>%1 below %2: %3</translation>
    </message>
    <message>
        <source>%1高于 %2：%3</source>
        <translation>%1 above %2: %3</translation>
    </message>
    <message>
        <source>%1不再低于 %2：%3</source>
        <translation>%1 no longer below %2: %3</translation>
    </message>
    <message>
        <source>%1不再高于 %2：%3</source>
        <translation>%1 no longer above %2: %3</translation>
    </message>
    <message>
        <source>设备%1：%2</source>
        <translation>Device %1: %2</translation>
    </message>
</context>
<context>
    <name>EventLog</name>
    <message>
        <source>无法创建报警记录文件夹</source>
        <translation>Cannot create the folder of the alarm events</translation>
    </message>
    <message>
        <source>无法写入报警记录：%1</source>
        <translation>Cannot write the alarm events: %1</translation>
    </message>
</context>
<context>
    <name>CliAlarms</name>
    <message>
        <source>报警条件，可重复：voltage&lt;11.5、temperature&gt;45；量为 voltage、current、power、temperature、capacity（Ah）、percent（%），单位与数据表相同</source>
        <translation>Alarm rule, may be repeated: voltage&lt;11.5, temperature&gt;45; the quantities are voltage, current, power, temperature, capacity (Ah), percent (%), in the table's units</translation>
    </message>
    <message>
        <source>第一次报警时结束，退出码 6</source>
        <translation>End at the first alarm raised, with exit code 6</translation>
    </message>
    <message>
        <source>无效的报警条件：%1（例如 voltage&lt;11.5 或 temperature&gt;45）</source>
        <translation>Invalid alarm rule: %1 (for example voltage&lt;11.5 or temperature&gt;45)</translation>
    </message>
</context>
<context>
    <name>CliMqtt</name>
    <message>
        <source>--%1 需要 --mqtt</source>
        <translation>--%1 needs --mqtt</translation>
    </message>
    <message>
        <source>--mqtt-ca 需要 mqtts:// 地址</source>
        <translation>--mqtt-ca needs an mqtts:// address</translation>
    </message>
    <message>
        <source>--mqtt-every 需要 0 到 86400 的整数：%1</source>
        <translation>--mqtt-every needs a whole number from 0 to 86400: %1</translation>
    </message>
    <message>
        <source>--mqtt-password-file 和 --mqtt-password-env 只能选一个</source>
        <translation>--mqtt-password-file and --mqtt-password-env cannot both be given</translation>
    </message>
    <message>
        <source>MQTT：已连接 %1</source>
        <translation>Connected to the MQTT broker %1</translation>
    </message>
    <message>
        <source>不发布 Home Assistant 的发现配置</source>
        <translation>do not publish Home Assistant discovery configs</translation>
    </message>
    <message>
        <source>主题前缀（默认 qrvl_pm2）</source>
        <translation>topic prefix (default qrvl_pm2)</translation>
    </message>
    <message>
        <source>从此文件读取代理的密码（只允许其所有者读写）</source>
        <translation>read the broker's password from this file (readable and writable by its owner only)</translation>
    </message>
    <message>
        <source>从此环境变量读取代理的密码</source>
        <translation>read the broker's password from this environment variable</translation>
    </message>
    <message>
        <source>代理的用户名</source>
        <translation>user name at the broker</translation>
    </message>
    <message>
        <source>同时发布到此 MQTT 代理：mqtt://主机:端口 或 mqtts://主机:端口（TLS）</source>
        <translation>also publish to this MQTT broker: mqtt://HOST:PORT or mqtts://HOST:PORT (TLS)</translation>
    </message>
    <message>
        <source>密码需要 --mqtt-user</source>
        <translation>A password needs --mqtt-user</translation>
    </message>
    <message>
        <source>每个仪表最多每 N 秒发布一次读数（默认 0：每次读数）</source>
        <translation>publish at most one reading per meter every N seconds (default 0: every reading)</translation>
    </message>
    <message>
        <source>用此 CA 文件检查代理的证书（默认：系统的 CA）</source>
        <translation>check the broker's certificate against this CA file (default: the system's CAs)</translation>
    </message>
</context>
<context>
    <name>BrokerAddress</name>
    <message>
        <source>代理地址中不能含用户名或密码：%1</source>
        <translation>The broker address must not hold a user name or password: %1</translation>
    </message>
    <message>
        <source>代理地址应为 mqtt://主机:端口 或 mqtts://主机:端口：%1</source>
        <translation>The broker address should be mqtt://HOST:PORT or mqtts://HOST:PORT: %1</translation>
    </message>
</context>
<context>
    <name>MqttLink</name>
    <message>
        <source>与 %1 的 TLS 握手失败（证书不被信任或与主机名不符）</source>
        <translation>TLS handshake with %1 failed (certificate not trusted or not for this host name)</translation>
    </message>
    <message>
        <source>与代理 %1 的连接断开</source>
        <translation>Connection to the broker %1 lost</translation>
    </message>
    <message>
        <source>与代理 %1 通信失败：%2</source>
        <translation>Talking to the broker %1 failed: %2</translation>
    </message>
    <message>
        <source>代理 %1:%2 没有在 %3 秒内接受连接</source>
        <translation>The broker %1:%2 did not accept the connection within %3 s</translation>
    </message>
    <message>
        <source>代理拒绝连接：%1</source>
        <translation>The broker refused the connection: %1</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>协议版本不被接受</source>
        <translation>protocol version not accepted</translation>
    </message>
    <message>
        <source>客户端标识不被接受</source>
        <translation>client identifier not accepted</translation>
    </message>
    <message>
        <source>找不到主机 %1</source>
        <translation>Host %1 not found</translation>
    </message>
    <message>
        <source>无法使用 CA 文件 %1</source>
        <translation>Cannot use the CA file %1</translation>
    </message>
    <message>
        <source>无法连接代理 %1：%2</source>
        <translation>Cannot connect to the broker %1: %2</translation>
    </message>
    <message>
        <source>服务不可用</source>
        <translation>server unavailable</translation>
    </message>
    <message>
        <source>未授权（用户名或密码错误）</source>
        <translation>not authorised (wrong user name or password)</translation>
    </message>
    <message>
        <source>用户名或密码错误</source>
        <translation>wrong user name or password</translation>
    </message>
</context>
<context>
    <name>MeterPayload</name>
    <message>
        <source>主题前缀只能含字母、数字、_ 和 -：%1</source>
        <translation>The topic prefix may hold letters, digits, _ and - only: %1</translation>
    </message>
</context>
<context>
    <name>SecretFile</name>
    <message>
        <source>密码文件 %1 的权限过宽：只允许其所有者读写（chmod 600）</source>
        <translation>The password file %1 is open to others: it may be readable and writable by its owner only (chmod 600)</translation>
    </message>
    <message>
        <source>密码文件不存在：%1</source>
        <translation>The password file does not exist: %1</translation>
    </message>
    <message>
        <source>无法读取密码文件 %1：%2</source>
        <translation>Cannot read the password file %1: %2</translation>
    </message>
    <message>
        <source>环境变量 %1 未设置</source>
        <translation>The environment variable %1 is not set</translation>
    </message>
</context>
<context>
    <name>MqttButton</name>
    <message>
        <source>MQTT…</source>
        <translation>MQTT…</translation>
    </message>
    <message>
        <source>MQTT 发布</source>
        <translation>MQTT publishing</translation>
    </message>
    <message>
        <source>MQTT 不可用</source>
        <translation>MQTT unavailable</translation>
    </message>
    <message>
        <source>MQTT 发布不可用</source>
        <translation>MQTT publishing unavailable</translation>
    </message>
    <message>
        <source>MQTT 模块未能加载：%1</source>
        <translation>The MQTT module could not be loaded: %1</translation>
    </message>
</context>
<context>
    <name>MqttStrip</name>
    <message>
        <source>模块中没有 MQTT</source>
        <translation>The module holds no MQTT</translation>
    </message>
</context>
<context>
    <name>MqttControls</name>
    <message>
        <source>MQTT 密码</source>
        <translation>MQTT password</translation>
    </message>
    <message>
        <source>系统钥匙串中没有密码。请输入用户 %1 在 %2 的密码：</source>
        <translation>The system keychain holds no password. Enter the password of user %1 at %2:</translation>
    </message>
</context>
<context>
    <name>MqttDialog</name>
    <message>
        <source>%1，队列 %2 条，已发送 %3 条，已丢弃 %4 条</source>
        <translation>%1, %2 queued, %3 sent, %4 dropped</translation>
    </message>
    <message>
        <source>CA 文件（空：系统的 CA）：</source>
        <translation>CA file (empty: the system's CAs):</translation>
    </message>
    <message>
        <source>Home Assistant 自动发现</source>
        <translation>Home Assistant discovery</translation>
    </message>
    <message>
        <source>MQTT 发布</source>
        <translation>MQTT publishing</translation>
    </message>
    <message>
        <source>TLS 加密</source>
        <translation>TLS encryption</translation>
    </message>
    <message>
        <source>上次错误：</source>
        <translation>Last error:</translation>
    </message>
    <message>
        <source>主题前缀：</source>
        <translation>Topic prefix:</translation>
    </message>
    <message>
        <source>代理地址：</source>
        <translation>Broker:</translation>
    </message>
    <message>
        <source>发布间隔（秒，0：每次读数）：</source>
        <translation>Publish every (s, 0: every reading):</translation>
    </message>
    <message>
        <source>启用 MQTT 发布</source>
        <translation>Enable MQTT publishing</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未启用</source>
        <translation>Not enabled</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>正在连接 %1 …</source>
        <translation>Connecting to %1 …</translation>
    </message>
    <message>
        <source>测试结果</source>
        <translation>Test result</translation>
    </message>
    <message>
        <source>测试连接</source>
        <translation>Test connection</translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>State:</translation>
    </message>
    <message>
        <source>用户名：</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>等待第一次读数</source>
        <translation>Waiting for the first reading</translation>
    </message>
    <message>
        <source>系统钥匙串不可用，密码只保留到程序退出：%1</source>
        <translation>No system keychain: the password is kept until the program exits only: %1</translation>
    </message>
    <message>
        <source>连接成功</source>
        <translation>Connected successfully</translation>
    </message>
</context>
<context>
    <name>AlarmControls</name>
    <message>
        <source>报警设置…</source>
        <translation>Alarms…</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>报警解除</source>
        <translation>Alarm cleared</translation>
    </message>
</context>
<context>
    <name>AlarmDialog</name>
    <message>
        <source>下限</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>High</translation>
    </message>
    <message>
        <source>回差</source>
        <translation>Hysteresis</translation>
    </message>
    <message>
        <source>延时（秒）</source>
        <translation>Delay (s)</translation>
    </message>
    <message>
        <source>%1的%2不是有效的数值：%3</source>
        <translation>%1: the %2 is not a valid number: %3</translation>
    </message>
    <message>
        <source>%1的下限须小于上限</source>
        <translation>%1: the low limit must be below the high one</translation>
    </message>
    <message>
        <source>报警设置</source>
        <translation>Alarm settings</translation>
    </message>
    <message>
        <source>设备ID %1 的报警限值（留空为不报警；回差留空为限值的 1%）</source>
        <translation>Alarm limits of device ID %1 (empty: no alarm; an empty hysteresis is 1 % of the limit)</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>1%</source>
        <translation>1%</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>报警设置提示</source>
        <translation>Alarm settings note</translation>
    </message>
</context>
<context>
    <name>MeterGridModel</name>
    <message>
        <source>仪表拒绝：异常码 %1</source>
        <translation>Meter refused: exception code %1</translation>
    </message>
    <message>
        <source>CRC 错误</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>应答不完整</source>
        <translation>Reply incomplete</translation>
    </message>
    <message>
        <source>应答格式错误</source>
        <translation>Malformed reply</translation>
    </message>
    <message>
        <source>其他设备应答</source>
        <translation>Another device answered</translation>
    </message>
    <message>
        <source>应答无法识别</source>
        <translation>Reply not recognised</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>Not read yet</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>无应答（最后应答 %1）</source>
        <translation>No answer (last answered %1)</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>%1 秒前</source>
        <translation>%1 s ago</translation>
    </message>
    <message>
        <source>请求 %1 次，数据表 %2 张，故障 %3 次，无应答 %4 次</source>
        <translation>%1 requests, %2 tables, %3 faults, %4 without answer</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>电压</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>剩余容量</source>
        <translation>Remaining capacity</translation>
    </message>
    <message>
        <source>百分比</source>
        <translation>Percentage</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>更新于</source>
        <translation>Updated</translation>
    </message>
</context>
<context>
    <name>MultiMeterWindow</name>
    <message>
        <source>查找仪表尚未找到仪表</source>
        <translation>The meter finder has not found a meter yet</translation>
    </message>
    <message>
        <source>多表总览</source>
        <translation>Meters overview</translation>
    </message>
    <message>
        <source>要添加的设备ID</source>
        <translation>Device ID to add</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>删除选中的仪表</source>
        <translation>Remove the selected meter</translation>
    </message>
    <message>
        <source>加入查找结果</source>
        <translation>Add the finder's finds</translation>
    </message>
    <message>
        <source>仪表列表</source>
        <translation>Meters</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>设备ID %1 已在列表中</source>
        <translation>Device ID %1 is already listed</translation>
    </message>
</context>
<context>
    <name>MultiMeterControls</name>
    <message>
        <source>多表</source>
        <translation>Meters</translation>
    </message>
    <message>
        <source>多表总览</source>
        <translation>Meters overview</translation>
    </message>
</context>
</TS>
