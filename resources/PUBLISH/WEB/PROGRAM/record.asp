<%@ Language=VBScript CodePage=936 %>
<!--#include file="const.asp"-->
<!--#include file="common.asp"-->
<%
' One record: its fields, its content with its stored files, its attachments.
Dim conn, rs, id, content, re, files, fileName, safe
Set conn = OpenDatabase()
id = WholeNumber(Request.QueryString("id"), 0)
Set rs = Query(conn, "SELECT * FROM tblMain WHERE ID = CAST(? AS INTEGER) AND ClassID < '98'", Array(CStr(id)))
If rs.EOF Then
  PageHead ProjectName
  Response.Write "<div class=""record""><p>没有找到这个条目。</p></div>"
  PageFoot
  conn.Close
  Response.End
End If

PageHead Unkana(rs("Title"))
content = Unkana(rs("Content"))
' Stored file names (17 digits, a point, an extension) lie in the Attachment folder.
Set re = New RegExp
re.Pattern = "(^|[^0-9A-Za-z_./\\%-])([0-9]{17}[.]+[0-9A-Za-z_]{1,4})"
re.Global = True
content = re.Replace(content, "$1../Attachment/$2")
%>
<div class="record">
  <h1><%=H(Unkana(rs("Title")))%></h1>
  <div class="fields">作者：<%=H(rs("Author"))%>　修改时间：<%=H(rs("TimeEdit"))%></div>
  <div class="content"><%=content%></div>
  <div class="fields">备注：<%=H(Unkana(rs("Others")))%></div>
<%
If AllowDownload = "YES" Then
  Set safe = New RegExp
  safe.Pattern = "^[^/\\:]+$"
  Set files = Query(conn, "SELECT FileName, FileTitle, FileSize FROM tblAttachment WHERE ForeignKey = ?", Array(rs("IDKey") & ""))
  If Not files.EOF Then
    Response.Write "<div class=""files""><b>附件：</b><ul>"
    Do While Not files.EOF
      fileName = files("FileName") & ""
      If safe.Test(fileName) And fileName <> "." And fileName <> ".." Then
        Response.Write "<li><a href=""../Attachment/" & Server.URLPathEncode(fileName) & """>" & H(files("FileTitle")) & "</a> " & H(files("FileSize")) & "</li>"
      End If
      files.MoveNext
    Loop
    Response.Write "</ul></div>"
  End If
  files.Close
End If
rs.Close
%>
</div>
<%
PageFoot
conn.Close
%>
